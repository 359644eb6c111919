// SPDX-License-Identifier: MIT
// The up-down arrows of the form: the arithmetic on its own, then through the
// window's arrows on the Unicode text the user sees.
#include <QLineEdit>
#include <QToolButton>
#include <QtTest>

#include "support/ui_fixture.h"
#include "ui/field_stepping.h"
#include "ui/ids.h"
#include "ui/up_down_buttons.h"

namespace rz::test {

// Checks the stepping functions directly on Shift_JIS bytes and numbers, then clicks the arrows of
// a real window and steps its disk field. In both, a negative delta moves forward and a positive
// one backward, and values stop at the ends of their range instead of wrapping. The form works on
// bytes while its field shows Unicode, so the last test makes sure that codes without a character
// survive between two steps.
class FieldSteppingTest : public QObject {
  Q_OBJECT
 private slots:
  void sjisLastChar_data();
  void sjisLastChar();
  void diskNumber_data();
  void diskNumber();
  void driveAndPort();
  void wholeNumber_data();
  void wholeNumber();
  void sjisBlanksTrimmed();
  void formArrows_data();
  void formArrows();
  void unassignedCodesRoundTrip();
};

void FieldSteppingTest::sjisLastChar_data() {
  QTest::addColumn<QByteArray>("before");
  QTest::addColumn<int>("delta");
  QTest::addColumn<QByteArray>("after");
  // delta -1 is the up arrow (forward), +1 the down arrow (backward).
  QTest::newRow("ascii forward") << QByteArray("GAMA") << -1 << QByteArray("GAMB");
  QTest::newRow("ascii backward") << QByteArray("GAMB") << 1 << QByteArray("GAMA");
  // Single bytes run from 0x20 to 0x7E and from 0xA1 to 0xDF; the step jumps the gap between the
  // two runs, in both directions.
  QTest::newRow("tilde to kana stop") << QByteArray("A~") << -1 << QByteArray("A\xA1");
  QTest::newRow("kana stop to tilde") << QByteArray("A\xA1") << 1 << QByteArray("A~");
  QTest::newRow("blank is the low end") << QByteArray("A ") << 1 << QByteArray("A ");
  QTest::newRow("0xDF is the high end") << QByteArray("A\xDF") << -1 << QByteArray("A\xDF");
  // Lead bytes run from 0x81 to 0x9F and from 0xE0 to 0xFC, so the code after 9F FC is E0 40, the
  // first trail byte under the next valid lead.
  QTest::newRow("lead 9F to E0") << QByteArray("\x9F\xFC") << -1 << QByteArray("\xE0\x40");
  QTest::newRow("lead E0 back to 9F") << QByteArray("\xE0\x40") << 1 << QByteArray("\x9F\xFC");
  // Trail bytes run from 0x40 to 0xFC without 0x7F: 81 7E is followed by 81 80.
  QTest::newRow("trail skips 7F forward") << QByteArray("\x81\x7E") << -1 << QByteArray("\x81\x80");
  QTest::newRow("trail skips 7F backward") << QByteArray("\x81\x80") << 1 << QByteArray("\x81\x7E");
  QTest::newRow("trail wraps to next lead") << QByteArray("\x82\xFC") << -1 << QByteArray("\x83\x40");
  QTest::newRow("trail wraps to previous lead") << QByteArray("\x83\x40") << 1 << QByteArray("\x82\xFC");
  QTest::newRow("top of the table") << QByteArray("\xFC\xFC") << -1 << QByteArray("\xFC\xFC");
  QTest::newRow("bottom of the table") << QByteArray("\x81\x40") << 1 << QByteArray("\x81\x40");
  // Only the sign of delta counts for characters: -5 still moves A to B. Disk numbers differ, as
  // their held arrow row shows.
  QTest::newRow("held arrow steps once") << QByteArray("A") << -5 << QByteArray("B");
  QTest::newRow("no delta") << QByteArray("A") << 0 << QByteArray("A");
  QTest::newRow("empty") << QByteArray() << -1 << QByteArray();
  // A last byte that is no complete character is left alone, since there is nothing to step to.
  QTest::newRow("lone lead byte") << QByteArray("A\x82") << -1 << QByteArray("A\x82");
  QTest::newRow("invalid single byte") << QByteArray("A\x80") << -1 << QByteArray("A\x80");
  // 0x20 cannot be a trail byte, so it is stepped as a single byte to 0x21 and the stray lead byte
  // stays in front of it.
  QTest::newRow("lead before a non-trail") << QByteArray("\x82\x20") << -1 << QByteArray("\x82\x21");
  // 82 A0 is one character, which leaves 0x40 to step by itself to 0x41, although 0x40 could also
  // be a trail byte.
  QTest::newRow("byte after a pair is single") << QByteArray("\x82\xA0\x40") << -1
                                               << QByteArray("\x82\xA0\x41");
  QTest::newRow("kana after a pair") << QByteArray("\x82\xA0\xB1") << -1 << QByteArray("\x82\xA0\xB2");
}

void FieldSteppingTest::sjisLastChar() {
  QFETCH(QByteArray, before);
  QFETCH(int, delta);
  QFETCH(QByteArray, after);
  const std::string result = StepSjisLastChar(before.toStdString(), delta);
  // Compared as hex, so a failure prints readable byte values instead of broken text.
  QCOMPARE(QByteArray::fromStdString(result).toHex(' '), after.toHex(' '));
}

void FieldSteppingTest::diskNumber_data() {
  QTest::addColumn<QString>("before");
  QTest::addColumn<int>("delta");
  QTest::addColumn<QString>("after");
  QTest::newRow("up") << "998" << -1 << "999";
  QTest::newRow("up at the top") << "999" << -1 << "999";
  QTest::newRow("down at the bottom") << "1" << 1 << "1";
  QTest::newRow("not a number") << "abc" << -1 << "1";
  // Leading blanks and whatever follows the digits are ignored: 5 is read and the result is a
  // plain 6.
  QTest::newRow("blanks and trailing text") << "  5x" << -1 << "6";
  // -3 forward would be -2, which is raised to the lowest number, 1.
  QTest::newRow("negative") << "-3" << -1 << "1";
  // Here the size of delta counts: 500 - 3 gives 497.
  QTest::newRow("held arrow") << "500" << 3 << "497";
  // A number too long for an int must end at the upper limit, 999, and not overflow into something
  // else.
  QTest::newRow("overlong number") << "99999999999" << -1 << "999";
}

void FieldSteppingTest::diskNumber() {
  QFETCH(QString, before);
  QFETCH(int, delta);
  QFETCH(QString, after);
  QCOMPARE(QString::fromStdString(StepDiskNumber(before.toStdString(), delta)), after);
}

void FieldSteppingTest::driveAndPort() {
  // Each row is start, delta, expected drive and expected port. Drives stay within 1 to 2 and
  // ports within 1 to 256, so one step forward from 9 gives drive 2 but port 10, and a start of 0
  // comes out as 1 for both.
  const struct { int from, delta, drive, port; } cases[] = {
      {1, -1, 2, 2}, {2, -1, 2, 3}, {1, 1, 1, 1}, {9, -1, 2, 10}, {256, -1, 2, 256}, {0, 1, 1, 1},
  };
  for (const auto& c : cases) {
    QCOMPARE(StepDrive(c.from, c.delta), c.drive);
    QCOMPARE(StepPortNumber(c.from, c.delta), c.port);
  }
}

void FieldSteppingTest::wholeNumber_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<bool>("whole");
  QTest::addColumn<int>("value");
  QTest::newRow("digit") << "2" << true << 2;
  QTest::newRow("two digits") << "12" << true << 12;
  QTest::newRow("negative") << "-1" << true << -1;
  QTest::newRow("blanks around") << " 2 " << true << 2;
  QTest::newRow("zero") << "0" << true << 0;
  // Refused, although both "0" and "-1" are accepted.
  QTest::newRow("minus zero") << "-0" << false << 0;
  QTest::newRow("empty") << "" << false << 0;
  QTest::newRow("sign alone") << "-" << false << 0;
  QTest::newRow("trailing letter") << "1a" << false << 0;
  QTest::newRow("inner blank") << "1 2" << false << 0;
}

void FieldSteppingTest::wholeNumber() {
  QFETCH(QString, text);
  QFETCH(bool, whole);
  QFETCH(int, value);
  // 77 is no row's value, so finding it afterwards proves that a refused text leaves the output
  // variable untouched.
  int got = 77;
  QCOMPARE(ParseWholeNumber(text.toStdString(), got), whole);
  QCOMPARE(got, whole ? value : 77);
}

void FieldSteppingTest::sjisBlanksTrimmed() {
  // Blanks must be recognised by whole characters: 81 40 is a full-width space, but in 83 40 the
  // byte 0x40 is half of a kana and has to stay. In new rows, keep in mind that a hex escape also
  // swallows any following letters A to F.
  const struct { const char* before; const char* after; } cases[] = {
      {"  GAME ", "GAME"},
      {"\x81\x40GAME\x81\x40", "GAME"},        // full-width spaces
      {"\x84\xBF", "\x84\xBF"},                // a code without a character stays
      {"\x83\x40 ", "\x83\x40"},               // trail byte 0x40 is no blank
      {"\x81 ", "\x81"},                        // a lone lead byte, then a blank
      {" \t\x81\x40 ", ""}};
  for (const auto& c : cases) QCOMPARE(TrimSjisBlanks(c.before), std::string(c.after));
}

void FieldSteppingTest::formArrows_data() {
  QTest::addColumn<int>("mode");
  QTest::addColumn<QString>("before");
  QTest::addColumn<bool>("up");
  QTest::addColumn<int>("clicks");
  QTest::addColumn<QString>("after");
  // The second click is made at 999 already and changes nothing.
  QTest::newRow("number up twice") << 3 << "998" << true << 2 << "999";
  QTest::newRow("number down at 1") << 3 << "1" << false << 1 << "1";
  QTest::newRow("number from text") << 3 << "abc" << true << 1 << "1";
  QTest::newRow("tilde to kana") << 2 << "ABC~" << true << 1 << "ABC｡";
  QTest::newRow("kana to tilde") << 2 << "AB｡" << false << 1 << "AB~";
  QTest::newRow("katakana skips 7F") << 2 << "ゲーム" << true << 1 << "ゲーメ";
  QTest::newRow("hiragana") << 2 << "ぁ" << true << 1 << "あ";
  // The same step as from 9F FC to E0 40 above, seen as the characters in the field.
  QTest::newRow("across the lead gap") << 2 << "滌" << true << 1 << "漾";
  QTest::newRow("empty stays empty") << 2 << "" << true << 3 << "";
}

void FieldSteppingTest::formArrows() {
  QFETCH(int, mode);
  QFETCH(QString, before);
  QFETCH(bool, up);
  QFETCH(int, clicks);
  QFETCH(QString, after);
  Scratch scratch;
  BoxRecorder recorder;
  auto w = MakeWindow(scratch, recorder);
  MainForm* form = w->form();
  // The mode comes before the text, because it decides whether the arrows treat the field as a
  // disk number (3) or as characters (2).
  form->SelectMode(mode);
  auto* field = static_cast<QLineEdit*>(form->control(kIdcDiskField));
  auto* spin = static_cast<UpDownButtons*>(form->control(kIdcDiskFieldSpin));
  field->setText(before);
  for (int i = 0; i < clicks; ++i)
    QTest::mouseClick(up ? spin->upButton() : spin->downButton(), Qt::LeftButton);
  QCOMPARE(field->text(), after);
  // Reaching an end of the range or stepping unusable text must not bring up a message.
  QVERIFY(recorder.boxes.empty());
}

// Codes without a character in between must not break the stepping: the bytes are
// kept while the field shows what they became.
void FieldSteppingTest::unassignedCodesRoundTrip() {
  Scratch scratch;
  BoxRecorder recorder;
  auto w = MakeWindow(scratch, recorder);
  MainForm* form = w->form();
  form->SelectMode(2);
  auto* field = static_cast<QLineEdit*>(form->control(kIdcDiskField));
  field->setText("╂");  // 0x84 0xBE, the last code of its row
  form->StepDiskField(-1);
  QVERIFY(field->text() != "╂");
  // The way back works only from the kept bytes, because the text shown for a code without a
  // character need not lead back to that code.
  form->StepDiskField(1);
  QCOMPARE(field->text(), QString("╂"));
  // Stepping forward through the whole gap up to the next row's first character.
  field->setText("╂");
  int steps = 0;
  // The limit turns a step that gets stuck into a failed comparison instead of an endless loop;
  // the full way takes 721 steps, well below it.
  while (field->text() != "亜" && steps < 1000) {  // 0x88 0x9F
    form->StepDiskField(-1);
    ++steps;
  }
  QCOMPARE(field->text(), QString("亜"));
  // 188 trail bytes a lead; trail 0xBE is the 126th (index 125), 0x9F index 94.
  QCOMPARE(steps, 4 * 188 + 94 - 125);
}

}  // namespace rz::test

QTEST_MAIN(rz::test::FieldSteppingTest)
#include "field_stepping_test.moc"
