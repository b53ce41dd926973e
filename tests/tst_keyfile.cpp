/*
 * Checks how the bytes of a key file are split into keys and how a challenge line selects one of
 * them. The rows feed literal bytes through readKeys, challengeNumber and keyAt, so neither a
 * socket nor a file on disk takes part. The index is the challenge's remainder by the number of
 * keys, kept non-negative, and a challenge that is not a number counts as 0.
 */
#include "client/KeyFile.h"

#include <QBuffer>
#include <QtTest>

class KeyFileTest : public QObject
{
    Q_OBJECT

private slots:
    void readKeys_data();
    void readKeys();
    void selection_data();
    void selection();
};

void KeyFileTest::readKeys_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QStringList>("keys");
    QTest::newRow("two lines") << QByteArray("k0 k1\nk2\n") << QStringList { "k0", "k1", "k2" };
    QTest::newRow("blank lines, tabs, runs of blanks, CRLF")
        << QByteArray("\n\n  k0\t\tk1   \r\n\n\tk2 \n\n") << QStringList { "k0", "k1", "k2" };
    QTest::newRow("no final newline") << QByteArray("only") << QStringList { "only" };
    QTest::newRow("empty") << QByteArray() << QStringList();
    QTest::newRow("whitespace only") << QByteArray(" \n\t \n") << QStringList();
}

void KeyFileTest::readKeys()
{
    QFETCH(QByteArray, file);
    // QBuffer works on the array it is given instead of a copy, so file has to outlive it.
    QBuffer buffer(&file);
    QVERIFY(buffer.open(QIODevice::ReadOnly | QIODevice::Text));
    QTEST(KeyFile::readKeys(buffer), "keys");
}

void KeyFileTest::selection_data()
{
    QTest::addColumn<QByteArray>("challenge");
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QString>("key");
    const QStringList three { "k0", "k1", "k2" };
    QTest::newRow("7 of 3") << QByteArray("7\n") << three << "k1";
    QTest::newRow("blanks and CR around") << QByteArray(" 7 \r\n") << three << "k1";
    QTest::newRow("0") << QByteArray("0\n") << three << "k0";
    QTest::newRow("not a number") << QByteArray("abc\n") << three << "k0";
    QTest::newRow("number with text") << QByteArray("7x\n") << three << "k0";
    QTest::newRow("empty line") << QByteArray("\n") << three << "k0";
    // -1 % 3 is -1 in C++, so 3 has to be added to reach a valid index: 2, which is k2.
    QTest::newRow("negative stays in the list") << QByteArray("-1\n") << three << "k2";
    // -2147483648 % 3 is -2, and adding 3 gives 1. Negating the number first would overflow, as
    // int has no positive counterpart for it.
    QTest::newRow("most negative int") << QByteArray("-2147483648\n") << three << "k1";
    QTest::newRow("beyond int") << QByteArray("99999999999\n") << three << "k0";
    QTest::newRow("no keys") << QByteArray("5\n") << QStringList() << "";
}

void KeyFileTest::selection()
{
    QFETCH(QByteArray, challenge);
    QFETCH(QStringList, keys);
    QTEST(KeyFile::keyAt(keys, KeyFile::challengeNumber(challenge)), "key");
}

QTEST_APPLESS_MAIN(KeyFileTest)
#include "tst_keyfile.moc"
