/*
 * Find, Replace and Go to Line dialogs, plus the SearchMemory that carries their options and
 * histories from one opening to the next. Find and Replace are modeless and read the frame's
 * SearchMemory when they are built. Their checkboxes and direction buttons write straight back
 * into that memory. Their histories live in the combo boxes and are copied back and saved to the
 * settings file only when the dialog is rejected, after which it deletes itself. Searches convert
 * the typed text to Windows-1252 and call the active editor's core. Go to Line only checks a
 * number, which its caller then reads with line().
 */
#include "search_dialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include "edm_messages.h"
#include "editor_widget.h"
#include "editor_window.h"
#include "ini_file.h"
#include "studio_frame.h"
#include "windows1252.h"

namespace vespra::studio {

using namespace vespra::editor;

namespace {

// The keys run from "prefix 1" to "prefix kHistoryMax". The list is cleared first, and missing or
// empty values are skipped, so gaps in the numbering close up.
void readList(const IniFile& ini, const char* section, const char* prefix, QStringList& list) {
  list.clear();
  for (int n = 1; n <= SearchMemory::kHistoryMax; ++n) {
    const auto v = ini.value(section, std::string(prefix) + " " + std::to_string(n));
    if (v && !v->empty()) list << QString::fromStdString(*v);
  }
}

// Keys past the end of the list are removed, so a shorter history leaves no stale entries in the
// file.
void writeList(IniFile& ini, const char* section, const char* prefix, const QStringList& list) {
  for (int n = 1; n <= SearchMemory::kHistoryMax; ++n) {
    const std::string key = std::string(prefix) + " " + std::to_string(n);
    if (n <= list.size()) ini.setValue(section, key, list[n - 1].toStdString());
    else ini.remove(section, key);
  }
}

QComboBox* historyBox(QWidget* parent, const QStringList& history) {
  auto* box = new QComboBox(parent);
  box->setEditable(true);
  // With NoInsert, pressing Enter does not add the typed text. Entries reach the list only through
  // addToHistory, which puts them at the top.
  box->setInsertPolicy(QComboBox::NoInsert);
  box->setMaxCount(SearchMemory::kHistoryMax);
  box->lineEdit()->setMaxLength(SearchMemory::kTextMax);
  box->addItems(history);
  // The box starts blank rather than showing its first history entry.
  box->setCurrentIndex(-1);
  box->setEditText(QString());
  return box;
}

QStringList items(const QComboBox* box) {
  QStringList list;
  for (int i = 0; i < box->count(); ++i) list << box->itemText(i);
  return list;
}

// The editor's selection up to its first line break.
QString selectionLine(StudioFrame* frame) {
  EditorWindow* w = frame->activeEditor();
  if (!w || !w->editor()->core()) return {};
  std::string text = w->editor()->text(true);
  // The cut falls at the first CR or at a lone LF. For "abc\r\ndef" the result is "abc".
  const size_t cut = text.find_first_of("\r\n");
  if (cut != std::string::npos) text.resize(cut);
  // The limit is applied after decoding, so it counts characters rather than bytes.
  return fromWindows1252(text).left(SearchMemory::kTextMax);
}

EditorWidget* activeEdit(StudioFrame* frame) {
  EditorWindow* w = frame->activeEditor();
  // Gives null when no editor is active or its control has no core; every search step checks for
  // this first.
  return w && w->editor()->core() ? w->editor() : nullptr;
}

}  // namespace

// Three lists are read from two sections: "Text n" under [Find], and "Find n" and "With n" under
// [Replace].
void SearchMemory::load(const QString& iniPath) {
  const IniFile ini = IniFile::load(iniPath.toStdString());
  readList(ini, "Find", "Text", findHistory);
  readList(ini, "Replace", "Find", replaceFindHistory);
  readList(ini, "Replace", "With", replaceWithHistory);
}

bool SearchMemory::save(const QString& iniPath) const {
  // The file is loaded before the lists are written, so other sections and comments survive the
  // save.
  IniFile ini = IniFile::load(iniPath.toStdString());
  writeList(ini, "Find", "Text", findHistory);
  writeList(ini, "Replace", "Find", replaceFindHistory);
  writeList(ini, "Replace", "With", replaceWithHistory);
  return ini.save();
}

// Empty text is ignored. An exact, case-sensitive duplicate is moved to the top instead of being
// added twice.
void addToHistory(QComboBox* box, const QString& text) {
  if (text.isEmpty()) return;
  const int old = box->findText(text, Qt::MatchFixedString | Qt::MatchCaseSensitive);
  if (old >= 0) box->removeItem(old);
  // count is taken after any old copy has been removed. If the box was already full, index count
  // is then the entry pushed off the end.
  const int count = box->count();
  box->insertItem(0, text);
  box->setCurrentIndex(0);
  if (count >= SearchMemory::kHistoryMax) box->removeItem(count);
}

// --- Find --------------------------------------------------------------------

FindDialog::FindDialog(StudioFrame* frame) : QDialog(frame), frame_(frame) {
  setWindowTitle("Find");
  // The dialog is modeless, so the user can go on editing while it stays open.
  setModal(false);
  SearchMemory& m = frame->searchMemory();
  what_ = historyBox(this, m.findHistory);
  whole_ = new QCheckBox("Match &Whole Words", this);
  case_ = new QCheckBox("Match &Case", this);
  auto* direction = new QGroupBox("Direction", this);
  up_ = new QRadioButton("Up", direction);
  down_ = new QRadioButton("Down", direction);
  findNext_ = new QPushButton("&Find Next", this);
  close_ = new QPushButton("C&lose", this);
  findNext_->setDefault(true);
  findNext_->setEnabled(false);

  auto* dirLayout = new QVBoxLayout(direction);
  dirLayout->addWidget(up_);
  dirLayout->addWidget(down_);
  auto* grid = new QGridLayout(this);
  grid->addWidget(new QLabel("Find What:", this), 0, 0);
  grid->addWidget(what_, 0, 1, 1, 2);
  grid->addWidget(findNext_, 0, 3);
  auto* checks = new QVBoxLayout;
  checks->addWidget(whole_);
  checks->addWidget(case_);
  grid->addLayout(checks, 1, 0, 2, 2);
  grid->addWidget(direction, 1, 2, 2, 1);
  grid->addWidget(close_, 1, 3);

  (m.up ? up_ : down_)->setChecked(true);
  // These presets, and the edit text below, are set before any signal is connected. They therefore
  // write nothing back, and Find Next has to be enabled by hand.
  whole_->setChecked(m.wholeWords);
  case_->setChecked(m.matchCase);
  const QString selected = selectionLine(frame);
  if (!selected.isEmpty()) {
    what_->setEditText(selected);
    findNext_->setEnabled(true);
  }

  connect(what_, &QComboBox::editTextChanged, this, [this](const QString& t) { findNext_->setEnabled(!t.isEmpty()); });
  // Only Up is watched. Because the two radio buttons exclude each other, checking Down turns Up
  // off, and that toggles the flag back to false.
  connect(up_, &QRadioButton::toggled, this, [this](bool on) { frame_->searchMemory().up = on; });
  connect(whole_, &QCheckBox::toggled, this, [this](bool on) { frame_->searchMemory().wholeWords = on; });
  connect(case_, &QCheckBox::toggled, this, [this](bool on) { frame_->searchMemory().matchCase = on; });
  connect(findNext_, &QPushButton::clicked, this, [this] { findNext(); });
  connect(close_, &QPushButton::clicked, this, [this] { close(); });
}

void FindDialog::findNext() {
  const QString text = what_->currentText().left(SearchMemory::kTextMax);
  SearchMemory& m = frame_->searchMemory();
  // The last search is recorded before the check for an editor, so it is kept even when no editor
  // is open.
  m.haveLast = true;
  m.lastText = text;
  m.lastMatchCase = m.matchCase;
  m.lastWholeWords = m.wholeWords;
  addToHistory(what_, text);
  EditorWidget* e = activeEdit(frame_);
  if (!e) return;
  // A zero result means no match. The same result also decides whether "Match not found" is shown.
  const intptr_t found = e->core()->find(toWindows1252(text), m.up, m.matchCase, m.wholeWords, true);
  frame_->refreshStates();
  if (!found) frame_->prompts().message(this, "Find", "Match not found", Prompts::Icon::Question);
}

void FindDialog::finish() {
  // Saving is the only way the history reaches the settings file, and a failed save is ignored.
  frame_->searchMemory().findHistory = items(what_);
  frame_->searchMemory().save(frame_->settingsPath());
}

void FindDialog::reject() {
  // finish has to run while the combo boxes still exist. deleteLater postpones the deletion until
  // control returns to the event loop, so frame_ can still be used to give focus back to the
  // editor.
  finish();
  QDialog::reject();
  deleteLater();
  if (EditorWidget* e = activeEdit(frame_)) e->setFocus();
}

// --- Replace -----------------------------------------------------------------

ReplaceDialog::ReplaceDialog(StudioFrame* frame) : QDialog(frame), frame_(frame) {
  setWindowTitle("Replace");
  // The dialog is modeless, like Find. All three action buttons stay disabled until there is text
  // to search for.
  setModal(false);
  SearchMemory& m = frame->searchMemory();
  what_ = historyBox(this, m.replaceFindHistory);
  with_ = historyBox(this, m.replaceWithHistory);
  whole_ = new QCheckBox("Match &Whole Word Only", this);
  case_ = new QCheckBox("Match &Case", this);
  findNext_ = new QPushButton("&Find Next", this);
  replace_ = new QPushButton("&Replace", this);
  replaceAll_ = new QPushButton("Replace &All", this);
  close_ = new QPushButton("C&lose", this);
  findNext_->setDefault(true);
  for (QPushButton* b : {findNext_, replace_, replaceAll_}) b->setEnabled(false);

  auto* grid = new QGridLayout(this);
  auto* l1 = new QLabel("Find What:", this);
  auto* l2 = new QLabel("Replace With:", this);
  l1->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  l2->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  grid->addWidget(l1, 0, 0);
  grid->addWidget(what_, 0, 1);
  grid->addWidget(findNext_, 0, 2);
  grid->addWidget(l2, 1, 0);
  grid->addWidget(with_, 1, 1);
  grid->addWidget(replace_, 1, 2);
  grid->addWidget(whole_, 2, 0, 1, 2);
  grid->addWidget(replaceAll_, 2, 2);
  grid->addWidget(case_, 3, 0, 1, 2);
  grid->addWidget(close_, 3, 2);

  whole_->setChecked(m.replaceWholeWord);
  case_->setChecked(m.replaceMatchCase);
  const QString selected = selectionLine(frame);
  if (!selected.isEmpty()) {
    what_->setEditText(selected);
    for (QPushButton* b : {findNext_, replace_, replaceAll_}) b->setEnabled(true);
  }

  connect(what_, &QComboBox::editTextChanged, this, [this](const QString& t) {
    for (QPushButton* b : {findNext_, replace_, replaceAll_}) b->setEnabled(!t.isEmpty());
  });
  connect(whole_, &QCheckBox::toggled, this, [this](bool on) { frame_->searchMemory().replaceWholeWord = on; });
  connect(case_, &QCheckBox::toggled, this, [this](bool on) { frame_->searchMemory().replaceMatchCase = on; });
  connect(findNext_, &QPushButton::clicked, this, [this] { findNext(); });
  connect(replace_, &QPushButton::clicked, this, [this] { replace(); });
  connect(replaceAll_, &QPushButton::clicked, this, [this] { replaceAll(); });
  connect(close_, &QPushButton::clicked, this, [this] { close(); });
}

void ReplaceDialog::notFound() {
  frame_->prompts().message(this, "Replace", "Match not found", Prompts::Icon::Question);
}

bool ReplaceDialog::findNext() {
  const QString text = what_->currentText().left(SearchMemory::kTextMax);
  addToHistory(what_, text);
  EditorWidget* e = activeEdit(frame_);
  if (!e) return false;
  const SearchMemory& m = frame_->searchMemory();
  // Replace always searches downwards, whatever direction was set in the Find dialog.
  const bool found = e->core()->find(toWindows1252(text), false, m.replaceMatchCase, m.replaceWholeWord, true) != 0;
  frame_->refreshStates();
  // The Replace button is enabled only while a match is selected, so that it replaces a found
  // occurrence.
  replace_->setEnabled(found);
  if (!found) notFound();
  return found;
}

void ReplaceDialog::replace() {
  // The replacement text goes into its own history even when no editor is open.
  const QString with = with_->currentText().left(SearchMemory::kTextMax);
  addToHistory(with_, with);
  if (EditorWidget* e = activeEdit(frame_)) {
    const std::string bytes = toWindows1252(with);
    // bytes lives until the end of this block, so the address passed as w stays valid for the
    // whole send.
    e->send(EDM_REPLACESEL, reinterpret_cast<intptr_t>(bytes.c_str()), 1);
  }
  // After replacing, the next match is searched for at once, ready for the next press.
  findNext();
}

void ReplaceDialog::replaceAll() {
  EditorWidget* e = activeEdit(frame_);
  if (!e) return;
  const SearchMemory& m = frame_->searchMemory();
  // Both texts are cut to kTextMax, as elsewhere, but neither is added to a history.
  const intptr_t count = e->core()->replaceAll(toWindows1252(what_->currentText().left(SearchMemory::kTextMax)),
                                               toWindows1252(with_->currentText().left(SearchMemory::kTextMax)),
                                               m.replaceMatchCase, m.replaceWholeWord, nullptr);
  frame_->refreshStates();
  // After Replace All, Replace stays off until Find Next selects a new match.
  replace_->setEnabled(false);
  if (count == 0) notFound();
}

void ReplaceDialog::finish() {
  SearchMemory& m = frame_->searchMemory();
  m.replaceFindHistory = items(what_);
  m.replaceWithHistory = items(with_);
  m.save(frame_->settingsPath());
}

void ReplaceDialog::reject() {
  finish();
  QDialog::reject();
  deleteLater();
  if (EditorWidget* e = activeEdit(frame_)) e->setFocus();
}

// --- Go to line --------------------------------------------------------------

GoToLineDialog::GoToLineDialog(QWidget* parent, int lineCount, int caretLine)
    : QDialog(parent), lineCount_(lineCount) {
  setWindowTitle("Go to Line");
  // This dialog is modal; the caller runs it and reads line() once it has been accepted.
  setModal(true);
  auto* group = new QGroupBox(this);
  auto* grid = new QGridLayout(group);
  auto label = [&](const QString& text, int row, int column) {
    auto* l = new QLabel(text, group);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    grid->addWidget(l, row, column);
    return l;
  };
  label("Last Line:", 0, 0);
  last_ = label(" " + QString::number(lineCount), 0, 1);
  label("Current Line:", 1, 0);
  // caretLine counts from zero, so a caret on the first line shows as 1.
  current_ = label(" " + QString::number(caretLine + 1), 1, 1);
  label("Go To Line:", 2, 0);
  field_ = new QLineEdit(group);
  // At most nine digits are allowed, so every accepted value fits in an int.
  field_->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]{0,9}"), field_));
  grid->addWidget(field_, 2, 1);
  ok_ = new QPushButton("&OK", this);
  cancel_ = new QPushButton("Cancel", this);
  ok_->setDefault(true);
  ok_->setEnabled(false);
  auto* buttons = new QVBoxLayout;
  buttons->addWidget(ok_);
  buttons->addWidget(cancel_);
  buttons->addStretch();
  auto* row = new QHBoxLayout(this);
  row->addWidget(group);
  row->addLayout(buttons);
  connect(field_, &QLineEdit::textChanged, this, [this](const QString& t) {
    // Any value up to one past the last line is accepted. With 120 lines, 0 to 121 enable OK. An
    // empty field keeps OK off.
    ok_->setEnabled(!t.isEmpty() && t.toLongLong() <= lineCount_ + 1);
  });
  connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
}

// The digits are converted with toInt; an empty field gives 0.
int GoToLineDialog::line() const { return field_->text().toInt(); }

}  // namespace vespra::studio
