// SPDX-License-Identifier: MIT
// The table a batch or a range of disks ends with keeps its columns in the window's
// log, in Japanese and in English, whatever the disk names hold (kanji, full-width
// and half-width kana, plain letters).
#include <QDir>
#include <QListWidget>
#include <QtTest>

#include "image/sjis.h"
#include "jobs/batch_summary.h"
#include "log/text_language.h"
#include "support/ui_fixture.h"
#include "ui/window_log_receiver.h"

namespace rz::test {

namespace {

BatchRow Row(int number, const std::string& utf8Name, int media) {
  BatchRow r;
  r.number = number;
  r.nameSjis = Utf8ToSjis(utf8Name);
  r.mediaCode = media;
  r.good = 80 - number;
  r.errors = number;
  r.seconds = 61 * number;
  return r;
}

}  // namespace

class SummaryTableTest : public QObject {
  Q_OBJECT
 private slots:
  void init() { QDir::setCurrent(QDir::tempPath()); }
  void cleanup() { UseLanguage(Language::Japanese); }
  void columnsLineUp_data();
  void columnsLineUp();
};

void SummaryTableTest::columnsLineUp_data() {
  QTest::addColumn<bool>("english");
  QTest::addColumn<bool>("rereads");
  QTest::addColumn<QStringList>("columns");  // header texts whose starts every row shares
  QTest::newRow("Japanese") << false << false << QStringList{"メディア", "正常", "時間"};
  QTest::newRow("Japanese, re-reads") << false << true << QStringList{"メディア", "再読込", "時間"};
  QTest::newRow("English") << true << false << QStringList{"Media", "Good", "Time"};
  QTest::newRow("English, re-reads") << true << true << QStringList{"Media", "Reread", "Time"};
}

void SummaryTableTest::columnsLineUp() {
  QFETCH(bool, english);
  QFETCH(bool, rereads);
  QFETCH(QStringList, columns);
  UseLanguage(english ? Language::English : Language::Japanese);
  Scratch scratch;
  BoxRecorder recorder;
  auto w = MakeWindow(scratch, recorder);
  MainForm* form = w->form();
  WindowLogReceiver receiver(form);
  SetLogTarget(&receiver);
  const std::vector<BatchRow> rows = {Row(1, "GAME", 0), Row(2, "ゲーム　ディスク", 1), Row(3, "ｹﾞｰﾑ ﾃﾞｨｽｸ", 3),
                                      Row(12, "漢字のディスク名", 0)};
  LogBatchSummary(rows, rereads);
  SetLogTarget(nullptr);
  QTRY_COMPARE(form->LogLines().size(), 5);
  const QStringList lines = form->LogLines();
  const QFontMetrics metrics = form->logList()->fontMetrics();
  // Where each column starts in the header: in display columns (a Shift-JIS byte each)
  // and in the log's pixels.
  for (const QString& column : columns) {
    const qsizetype at = lines[0].indexOf(column);
    QVERIFY2(at > 0, qPrintable(column));
    const QString headerPrefix = lines[0].left(at);
    const size_t cols = Utf8ToSjis(headerPrefix.toStdString()).size();
    const int pixels = metrics.horizontalAdvance(headerPrefix);
    for (int i = 1; i < lines.size(); ++i) {
      // The field under the header's text: the media name, the first count, the time.
      QString rest = lines[i];
      QString prefix;
      size_t taken = 0;
      for (qsizetype k = 0; k < rest.size() && taken < cols; ++k) {
        prefix += rest.at(k);
        taken = Utf8ToSjis(prefix.toStdString()).size();
      }
      QVERIFY2(taken == cols, qPrintable(lines[i] + " / " + column));
      QVERIFY2(prefix.endsWith(' '), qPrintable(lines[i] + " / " + column));
      QCOMPARE(metrics.horizontalAdvance(prefix), pixels);
    }
  }
  // The log's font gives a kanji two half-width columns (a "dual-width" font).
  QCOMPARE(metrics.horizontalAdvance(QString("漢")), 2 * metrics.horizontalAdvance(QString("M")));
}

}  // namespace rz::test

QTEST_MAIN(rz::test::SummaryTableTest)
#include "summary_table_test.moc"
