#!/usr/bin/perl
# A headless Firefox ESR driven through Firefox::Marionette, as web-firefox.py asks: one JSON
# request a line on standard input, one JSON answer a line on standard output.
#   {"do": "go", "url": URL}            loads the page
#   {"do": "script", "body": BODY}      runs BODY in the page, answers its value
#   {"do": "chrome", "body": BODY}      runs BODY in the browser's own context
# Answers are {"value": ...} or {"error": TEXT}. At the end of its input it closes the browser.
use strict;
use warnings;
use Firefox::Marionette();
use JSON::PP();

my ( $binary, $width, $height ) = @ARGV;
my $json = JSON::PP->new->utf8->canonical->allow_nonref->allow_blessed->convert_blessed;
# The browser's own context, where the console and the requests are read, needs system
# access for Marionette.
local $ENV{MOZ_REMOTE_ALLOW_SYSTEM_ACCESS} = '1';
my $firefox = Firefox::Marionette->new(
    binary => $binary,
    width  => $width,
    height => $height,
    script => 20_000,
);
$| = 1;
print $json->encode( { value => 'ready' } ), "\n";
while ( my $line = <STDIN> ) {
    my $request = $json->decode($line);
    my $answer  = eval {
        if ( $request->{do} eq 'go' ) {
            $firefox->go( $request->{url} );
            return { value => JSON::PP::true };
        }
        if ( $request->{do} eq 'script' ) {
            return { value => scalar $firefox->script( $request->{body} ) };
        }
        if ( $request->{do} eq 'chrome' ) {
            my $value = scalar $firefox->chrome()->script( $request->{body} );
            $firefox->content();
            return { value => $value };
        }
        return { error => "unknown request $request->{do}" };
    };
    $answer = { error => "$@" } unless $answer;
    print $json->encode($answer), "\n";
}
$firefox->quit();
