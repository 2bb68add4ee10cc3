// Audit writers as separate processes: killed at random moments of a print loop, and two at
// once on one log.
#include "storage/audit_log.h"

#include "fakes/files.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>

namespace tw {
namespace {

QProcess* start_writer(const QString& folder, const QString& writer, int rows,
                       const QStringList& extra = {}) {
    auto* p = new QProcess();
    p->setProgram(QStringLiteral(AUDIT_WRITER));
    p->setArguments(QStringList{folder, writer, QString::number(rows)} + extra);
    p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p->start();
    EXPECT_TRUE(p->waitForStarted(5000));
    return p;
}

std::set<QString> reported_rows(QProcess& p) {
    std::set<QString> names;
    for (const QByteArray& line : p.readAllStandardOutput().split('\n')) {
        if (line.startsWith("reported ")) {
            names.insert(QString::fromUtf8(line.mid(9)));
        }
    }
    return names;
}

// Every name in the log's rows with how often it stands there; every row must be whole.
std::map<QString, int> names_in_log(const QString& folder) {
    std::map<QString, int> counts;
    const auto rows = read_csv_rows(fakes::read_file(folder + "/audit_log.csv"));
    EXPECT_FALSE(rows.empty());
    for (size_t i = 1; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].size(), AUDIT_HEADER.size()) << rows[i].join(',').toStdString();
        if (rows[i].size() == AUDIT_HEADER.size()) {
            EXPECT_EQ(rows[i][2], "01/02/1990") << rows[i].join(',').toStdString();
            ++counts[rows[i][1]];
        }
    }
    return counts;
}

// A print loop killed again and again, at random moments, while the log refuses rows in turns:
// rows go to the side file, merges start at every start and are cut off anywhere. Every row
// reported is in the log exactly once; a row cut off before its report is there at most once.
TEST(AuditLogProcesses, KilledAtRandomTheLogLosesNoReportedRowAndDuplicatesNone) {
    QTemporaryDir dir;
    // Rows of an earlier year make the log larger than any side file, so that the size limit
    // refuses the log while the side file can still be written.
    QByteArray earlier = "\xEF\xBB\xBFtimestamp,name,dob,source,success,error\r\n";
    for (int i = 0; i < 100; ++i) {
        earlier +=
            "2024-01-01T00:00:00,EARLIER-" + QByteArray::number(i) + ",01/02/1990,test,yes,\r\n";
    }
    fakes::write_file(dir.path() + "/audit_log.csv", earlier);

    const unsigned seed = std::random_device{}();
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> wait_ms(5, 200);
    const int KILLS = 60;
    std::set<QString> reported;
    for (int k = 0; k < KILLS; ++k) {
        std::unique_ptr<QProcess> p(
            start_writer(dir.path(), QString("K%1").arg(k), 100000, {"--refuse-every", "1"}));
        QThread::msleep(wait_ms(random));
        p->kill();
        ASSERT_TRUE(p->waitForFinished(5000));
        const auto names = reported_rows(*p);
        reported.insert(names.begin(), names.end());
    }
    // A last run that ends normally merges what the last kill left.
    std::unique_ptr<QProcess> last(start_writer(dir.path(), "LAST", 0));
    ASSERT_TRUE(last->waitForFinished(10000));
    EXPECT_EQ(last->exitCode(), 0);

    const auto counts = names_in_log(dir.path());
    int rows_in_file = 0;
    int duplicates = 0;
    for (const auto& [name, n] : counts) {
        if (!name.startsWith("EARLIER-")) {
            rows_in_file += n;
        }
        duplicates += n - 1;
        EXPECT_EQ(n, 1) << name.toStdString();
    }
    int lost = 0;
    for (const QString& name : reported) {
        if (counts.count(name) == 0) {
            ++lost;
            ADD_FAILURE() << "reported but not in the log: " << name.toStdString();
        }
    }
    EXPECT_GT(reported.size(), size_t(KILLS)) << "the loop must get going between kills";
    EXPECT_FALSE(QFile::exists(dir.path() + "/audit_log.pending.csv"));
    std::printf("kills %d, rows reported %zu, rows in the file %d, lost %d, duplicates %d "
                "(seed %u)\n",
                KILLS, reported.size(), rows_in_file, lost, duplicates, seed);
}

// Two writers on one log at once: each row once, each whole, each writer's rows in its order.
TEST(AuditLogProcesses, TwoWritersAtOnceWriteEveryRowOnceAndWhole) {
    QTemporaryDir dir;
    const int ROWS = 300;
    std::unique_ptr<QProcess> a(start_writer(dir.path(), "A", ROWS));
    std::unique_ptr<QProcess> b(start_writer(dir.path(), "B", ROWS));
    ASSERT_TRUE(a->waitForFinished(60000));
    ASSERT_TRUE(b->waitForFinished(60000));
    EXPECT_EQ(a->exitCode(), 0);
    EXPECT_EQ(b->exitCode(), 0);
    EXPECT_EQ(reported_rows(*a).size(), size_t(ROWS));
    EXPECT_EQ(reported_rows(*b).size(), size_t(ROWS));

    const auto rows = read_csv_rows(fakes::read_file(dir.path() + "/audit_log.csv"));
    ASSERT_EQ(rows.size(), size_t(1 + 2 * ROWS));
    EXPECT_EQ(rows[0], AUDIT_HEADER);
    std::map<QString, int> next = {{"A", 0}, {"B", 0}};
    for (size_t i = 1; i < rows.size(); ++i) {
        ASSERT_EQ(rows[i].size(), AUDIT_HEADER.size()) << rows[i].join(',').toStdString();
        const QStringList parts = rows[i][1].split('-');
        ASSERT_EQ(parts.size(), 2) << rows[i][1].toStdString();
        EXPECT_EQ(parts[1].toInt(), next[parts[0]]++) << rows[i][1].toStdString();
    }
    EXPECT_EQ(next["A"], ROWS);
    EXPECT_EQ(next["B"], ROWS);
}

} // namespace
} // namespace tw
