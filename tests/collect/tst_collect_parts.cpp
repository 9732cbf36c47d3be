// The collector's pure parts: its command line, the journal's place, and
// which archives are due.
#include "archive/archive_geometry.h"
#include "collect/collect_options.h"
#include "collect/line_round.h"
#include "journal/journal_place.h"
#include "model/journal_texts.h"

#include <QtTest>

using Newest = QHash<int, qint64>;

class tst_collect_parts : public QObject
{
    Q_OBJECT
private slots:
    void options_data();
    void options();
    void journal_place_data();
    void journal_place();
    void due_data();
    void due();
};

void tst_collect_parts::options_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("error"); // empty: taken
    QTest::newRow("once") << QStringList{"l.json", "--once", "--journal", "r.sqlite"} << QString();
    QTest::newRow("every") << QStringList{"l.json", "--every", "3600", "--journal", "r.sqlite"} << QString();
    QTest::newRow("both") << QStringList{"l.json", "--once", "--every", "60", "--journal", "r"} << "нужен один из";
    QTest::newRow("every 0") << QStringList{"l.json", "--every", "0", "--journal", "r"} << "--every:";
    QTest::newRow("no journal") << QStringList{"l.json", "--once"} << "не указан журнал";
    QTest::newRow("clock limit") << QStringList{"l.json", "--once", "--journal", "r", "--set-clock-over", "x"}
                                 << "--set-clock-over:";
    QTest::newRow("two files") << QStringList{"a.json", "b.json", "--once", "--journal", "r"}
                               << "непонятный аргумент b.json";
    QTest::newRow("consumption") << QStringList{"--consumption", "2024-01-01", "2024-02-01 12:00", "--journal", "r"}
                                 << QString();
    QTest::newRow("consumption backwards")
        << QStringList{"--consumption", "2024-02-01", "2024-01-01", "--journal", "r"} << "--consumption:";
    QTest::newRow("unknown option") << QStringList{"l.json", "--once", "--jornal", "r"}
                                    << "непонятный аргумент --jornal";
    QTest::newRow("journal left out at the end")
        << QStringList{"l.json", "--once", "--journal"} << "--journal: ожидается файл";
    QTest::newRow("consumption with a lines file")
        << QStringList{"l.json", "--consumption", "2024-01-01", "2024-02-01", "--journal", "r"}
        << "--consumption берет только";
    QTest::newRow("out without consumption")
        << QStringList{"l.json", "--once", "--journal", "r", "--out", "f.csv"} << "--out только с --consumption";
}

void tst_collect_parts::options()
{
    QFETCH(QStringList, args);
    QFETCH(QString, error);
    QString said;
    const std::optional<collect::Options> o = collect::parse_options(args, &said);
    QCOMPARE(bool(o), error.isEmpty());
    QVERIFY2(said.startsWith(error), qPrintable(said));
}

void tst_collect_parts::journal_place_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("place"); // empty: refused
    QTest::addColumn<QString>("tls");   // accepted: "sslmode sslrootcert"; refused: in the words said
    QTest::newRow("file") << "readings.sqlite"
                          << QDir::toNativeSeparators(QDir::current().absoluteFilePath("readings.sqlite")) << " ";
    QTest::newRow("server") << "postgresql://meter@db.local:5433/readings"
                            << "meter@db.local:5433/readings"
                            << " ";
    QTest::newRow("default port") << "postgresql://meter@127.0.0.1/readings"
                                  << "meter@127.0.0.1:5432/readings"
                                  << " ";
    QTest::newRow("TLS checked") << "postgresql://meter@db.local/readings?sslmode=verify-full&sslrootcert=/etc/ca.crt"
                                 << "meter@db.local:5432/readings"
                                 << "verify-full " + QDir::current().absoluteFilePath("/etc/ca.crt");
    QTest::newRow("CA file beside")
        << "postgresql://meter@db.local/readings?sslrootcert=office%20ca.crt&sslmode=require"
        << "meter@db.local:5432/readings"
        << "require " + QDir::current().absoluteFilePath("office ca.crt");
    QTest::newRow("no user") << "postgresql://127.0.0.1/readings" << QString() << "postgresql://пользователь@";
    QTest::newRow("password in it") << "postgresql://meter:secret@127.0.0.1/readings" << QString()
                                    << "postgresql://meter:***@127.0.0.1/readings";
    QTest::newRow("password with @ and /") << "postgresql://meter:a@secret/?@127.0.0.1/readings" << QString()
                                           << "postgresql://meter:***@127.0.0.1/readings";
    QTest::newRow("no database") << "postgresql://meter@127.0.0.1" << QString() << "postgresql://пользователь@";
    QTest::newRow("unknown key") << "postgresql://meter@127.0.0.1/readings?sslcert=me.crt" << QString()
                                 << "параметр sslcert не принимается; допустимы sslmode и sslrootcert";
    QTest::newRow("key twice") << "postgresql://meter@127.0.0.1/readings?sslmode=verify-full&sslmode=disable"
                               << QString() << "параметр sslmode не принимается";
    QTest::newRow("bad sslmode") << "postgresql://meter@127.0.0.1/readings?sslmode=on" << QString()
                                 << "sslmode=on не принимается; допустимы disable, allow, prefer, require, "
                                    "verify-ca, verify-full";
    QTest::newRow("empty CA file") << "postgresql://meter@127.0.0.1/readings?sslrootcert=" << QString()
                                   << "в sslrootcert ожидается файл";
}

void tst_collect_parts::journal_place()
{
    QFETCH(QString, text);
    QFETCH(QString, place);
    QFETCH(QString, tls);
    journal::PlaceError why = journal::PlaceError::empty;
    const std::optional<journal::Connection> c = journal::parse_place(text, &why);
    QCOMPARE(bool(c), !place.isEmpty());
    if (c) {
        QCOMPARE(::journal_place(*c), place);
        QCOMPARE(c->sslmode + ' ' + c->sslrootcert, tls);
        return;
    }
    const QString said = journal::place_error_words(why, text);
    QVERIFY2(said.contains(tls), qPrintable(said));
    QVERIFY2(!said.contains("secret"), qPrintable(said));
}

void tst_collect_parts::due_data()
{
    using namespace archive_geometry;
    QTest::addColumn<Newest>("newest");
    QTest::addColumn<qint64>("clock");
    QTest::addColumn<QVector<int>>("due");
    const qint64 jan31 = QDateTime(QDate(2024, 1, 31), QTime(0, 0), Qt::UTC).toSecsSinceEpoch();
    const qint64 hour = 3600, day = 86400;
    QTest::newRow("never read") << Newest{} << jan31 << QVector<int>{hourly, daily, monthly};
    QTest::newRow("all fresh") << Newest{{hourly, jan31}, {daily, jan31}, {monthly, jan31 - 30 * day}}
                               << jan31 + hour - 1 << QVector<int>{};
    QTest::newRow("an hour on") << Newest{{hourly, jan31}, {daily, jan31}, {monthly, jan31 - 30 * day}} << jan31 + hour
                                << QVector<int>{hourly};
    QTest::newRow("a month on") << Newest{{hourly, jan31}, {daily, jan31 - day}, {monthly, jan31 - 31 * day}} << jan31
                                << QVector<int>{daily, monthly};
}

void tst_collect_parts::due()
{
    QFETCH(Newest, newest);
    QFETCH(qint64, clock);
    QFETCH(QVector<int>, due);
    QCOMPARE(collect::due_archives(newest, clock), due);
}

QTEST_MAIN(tst_collect_parts)
#include "tst_collect_parts.moc"
