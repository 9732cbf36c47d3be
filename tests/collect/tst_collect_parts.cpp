// The collector's pure parts: its command line, the journal's place, which
// archives are due, the monitoring file and when the watchdog is fed.
#include "archive/archive_geometry.h"
#include "collect/collect_options.h"
#include "collect/line_round.h"
#include "collect/round_status.h"
#include "collect/service_notify.h"
#include "journal/journal_place.h"
#include "model/journal_texts.h"

#include <QtTest>

using Newest = QHash<int, qint64>;
Q_DECLARE_METATYPE(collect::RoundFigures)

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
    void status_text_data();
    void status_text();
    void watchdog_fed_data();
    void watchdog_fed();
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
    QTest::newRow("status") << QStringList{"l.json", "--every", "60", "--journal", "r", "--status", "m.prom"}
                            << QString();
    QTest::newRow("status left out at the end")
        << QStringList{"l.json", "--once", "--journal", "r", "--status"} << "--status: ожидается имя файла";
    QTest::newRow("status with consumption")
        << QStringList{"--consumption", "2024-01-01", "2024-02-01", "--journal", "r", "--status", "m.prom"}
        << "--consumption берет только";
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

// The samples of the file node_exporter reads; every metric has its HELP
// and TYPE before its samples.
void tst_collect_parts::status_text_data()
{
    QTest::addColumn<collect::RoundFigures>("figures");
    QTest::addColumn<QStringList>("samples");
    collect::RoundFigures first;
    first.number = 1;
    first.started_s = 1700000000;
    first.duration_s = 2.5;
    const QStringList first_tail{"meter_collect_rounds_total 1",
                                 "meter_collect_round_start_time_seconds 1700000000",
                                 "meter_collect_round_duration_seconds 2.500",
                                 "meter_collect_journal_queue_depth 0",
                                 "meter_collect_journal_unkept_total 0",
                                 "meter_collect_last_complete_round_time_seconds 0"};
    QTest::newRow("first round, no line read here") << first << first_tail;

    collect::RoundFigures later;
    later.lines = {{"A", 3, 1}, {"Котельная", 0, 2}};
    later.number = 12;
    later.started_s = 1700003600;
    later.duration_s = 0.0004;
    later.journal_queued = 5;
    later.journal_unkept = 7;
    later.last_complete_s = 1700000000;
    QTest::newRow("two lines, a journal behind")
        << later
        << QStringList{R"(meter_collect_meters_read{line="A"} 3)",
                       R"(meter_collect_meters_read{line="Котельная"} 0)",
                       R"(meter_collect_meters_not_read{line="A"} 1)",
                       R"(meter_collect_meters_not_read{line="Котельная"} 2)",
                       "meter_collect_rounds_total 12",
                       "meter_collect_round_start_time_seconds 1700003600",
                       "meter_collect_round_duration_seconds 0.000",
                       "meter_collect_journal_queue_depth 5",
                       "meter_collect_journal_unkept_total 7",
                       "meter_collect_last_complete_round_time_seconds 1700000000"};

    collect::RoundFigures odd = first;
    odd.lines = {{"Ленина \"12\"\\стояк\n3", 1, 0}};
    QTest::newRow("a line named with quotes, a backslash and a line feed")
        << odd
        << QStringList{R"(meter_collect_meters_read{line="Ленина \"12\"\\стояк\n3"} 1)",
                       R"(meter_collect_meters_not_read{line="Ленина \"12\"\\стояк\n3"} 0)"}
            + first_tail;
}

void tst_collect_parts::status_text()
{
    QFETCH(collect::RoundFigures, figures);
    QFETCH(QStringList, samples);
    const QString text = collect::prometheus_text(figures);
    QVERIFY(text.endsWith('\n'));
    QStringList found;
    QSet<QString> typed;
    for (const QString &line : text.split('\n', Qt::SkipEmptyParts)) {
        if (line.startsWith("# TYPE ")) {
            const QStringList words = line.split(' ');
            QVERIFY2(words.size() == 4 && (words[3] == "gauge" || words[3] == "counter"), qPrintable(line));
            QVERIFY2(words[2].endsWith("_total") == (words[3] == "counter"), qPrintable(line));
            typed.insert(words[2]);
        } else if (!line.startsWith("# HELP ")) {
            const QString name = line.section(QRegularExpression("[{ ]"), 0, 0);
            QVERIFY2(typed.contains(name), qPrintable(line));
            found << line;
        }
    }
    QCOMPARE(found, samples);
}

// Fed while something happened within the interval, or while the next
// round is due and not yet overdue; a collector that hangs mid-round, or
// whose next round never starts, is left to systemd.
void tst_collect_parts::watchdog_fed_data()
{
    QTest::addColumn<qint64>("since_progress_ms");
    QTest::addColumn<bool>("between_rounds");
    QTest::addColumn<qint64>("next_round_in_ms");
    QTest::addColumn<bool>("fed");
    QTest::newRow("an exchange just ended") << qint64(100) << false << qint64(0) << true;
    QTest::newRow("mid-round, nothing for the interval") << qint64(10000) << false << qint64(0) << false;
    QTest::newRow("waiting an hour for the next round") << qint64(600000) << true << qint64(3000000) << true;
    QTest::newRow("next round late, within the interval") << qint64(600000) << true << qint64(-9000) << true;
    QTest::newRow("next round late by the interval") << qint64(600000) << true << qint64(-10000) << false;
}

void tst_collect_parts::watchdog_fed()
{
    QFETCH(qint64, since_progress_ms);
    QFETCH(bool, between_rounds);
    QFETCH(qint64, next_round_in_ms);
    QFETCH(bool, fed);
    const qint64 now = 1700000000000;
    const qint64 interval = 10000;
    QCOMPARE(collect::making_progress(since_progress_ms, now, between_rounds ? now + next_round_in_ms : -1, interval),
             fed);
}

QTEST_MAIN(tst_collect_parts)
#include "tst_collect_parts.moc"
