#!/usr/bin/env bash
# The nginx example as nginx reads it (nginx -t), with a throwaway self-signed certificate and
# password file in a temporary folder in place of the real ones.
#   nginx-example.sh NGINX OPENSSL EXAMPLES_DIR
# Exits with 77 (skipped) when NGINX or OPENSSL is empty: Debian's packages nginx-light and
# openssl, which scripts/setup installs (group web).
set -euo pipefail
nginx="$1"
openssl="$2"
examples="$3"
if [ -z "$nginx" ] || [ -z "$openssl" ]; then
    echo "nginx or openssl not found: install Debian's nginx-light and openssl (scripts/setup web)"
    exit 77
fi
dir="$(mktemp -d)"
trap 'rm -rf "$dir"' EXIT

"$openssl" req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=pelun.example.internal \
    -keyout "$dir/pelun.key" -out "$dir/pelun.pem" 2>/dev/null
printf 'operator:%s\n' "$("$openssl" passwd -apr1 throwaway)" >"$dir/pelun.htpasswd"

sed -e "s|/etc/ssl/certs/pelun.pem|$dir/pelun.pem|" \
    -e "s|/etc/ssl/private/pelun.key|$dir/pelun.key|" \
    -e "s|/etc/nginx/pelun.htpasswd|$dir/pelun.htpasswd|" \
    "$examples/nginx/pelun-web.conf" >"$dir/pelun-web.conf"
for path in /etc/ssl/certs/pelun.pem /etc/ssl/private/pelun.key /etc/nginx/pelun.htpasswd; do
    if grep -q "$path" "$dir/pelun-web.conf"; then
        echo "the example no longer names $path; update this check" >&2
        exit 1
    fi
done

# The least of a main configuration around the site, every file of nginx's own in the folder.
cat >"$dir/nginx.conf" <<CONF
pid $dir/nginx.pid;
error_log $dir/error.log;
events {}
http {
    access_log off;
    client_body_temp_path $dir/body;
    proxy_temp_path $dir/proxy;
    fastcgi_temp_path $dir/fastcgi;
    uwsgi_temp_path $dir/uwsgi;
    scgi_temp_path $dir/scgi;
    include $dir/pelun-web.conf;
}
CONF
"$nginx" -t -p "$dir" -c "$dir/nginx.conf"
