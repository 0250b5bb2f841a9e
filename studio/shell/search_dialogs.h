// The Find and Replace dialogs (modeless, at most one of each) and the
// modal Go to Line dialog, with what the studio remembers between searches.
#pragma once

#include <QDialog>
#include <QPointer>
#include <QString>
#include <QStringList>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace vespra::studio {

class StudioFrame;

// What the studio remembers while it runs; the three histories also live in
// the settings file so that the next session offers them again.
struct SearchMemory {
  static constexpr int kHistoryMax = 20;
  static constexpr int kTextMax = 255;

  bool up = false, matchCase = false, wholeWords = false;  // the Find dialog's options
  bool replaceMatchCase = false, replaceWholeWord = false;
  bool haveLast = false;  // the last search of the Find dialog
  QString lastText;
  bool lastMatchCase = false, lastWholeWords = false;
  QStringList findHistory, replaceFindHistory, replaceWithHistory;

  void load(const QString& iniPath);
  bool save(const QString& iniPath) const;
};

// Puts text at the top of a history combo box (nothing for an empty text),
// keeping at most 20 entries.
void addToHistory(QComboBox* box, const QString& text);

class FindDialog : public QDialog {
  Q_OBJECT

 public:
  explicit FindDialog(StudioFrame* frame);
  QComboBox* what() const { return what_; }
  QPushButton* findNextButton() const { return findNext_; }
  QCheckBox* wholeWordsBox() const { return whole_; }
  QCheckBox* matchCaseBox() const { return case_; }
  QRadioButton* upButton() const { return up_; }
  QRadioButton* downButton() const { return down_; }

 public slots:
  // Close, Escape and the window's close button all end here.
  void reject() override;

 private:
  void findNext();
  void finish();

  StudioFrame* frame_;
  QComboBox* what_;
  QCheckBox *whole_, *case_;
  QRadioButton *up_, *down_;
  QPushButton *findNext_, *close_;
};

class ReplaceDialog : public QDialog {
  Q_OBJECT

 public:
  explicit ReplaceDialog(StudioFrame* frame);
  QComboBox* what() const { return what_; }
  QComboBox* with() const { return with_; }
  QPushButton* findNextButton() const { return findNext_; }
  QPushButton* replaceButton() const { return replace_; }
  QPushButton* replaceAllButton() const { return replaceAll_; }
  QCheckBox* wholeWordBox() const { return whole_; }
  QCheckBox* matchCaseBox() const { return case_; }

 public slots:
  void reject() override;

 private:
  bool findNext();
  void replace();
  void replaceAll();
  void finish();
  void notFound();

  StudioFrame* frame_;
  QComboBox *what_, *with_;
  QCheckBox *whole_, *case_;
  QPushButton *findNext_, *replace_, *replaceAll_, *close_;
};

class GoToLineDialog : public QDialog {
  Q_OBJECT

 public:
  GoToLineDialog(QWidget* parent, int lineCount, int caretLine);
  QLineEdit* field() const { return field_; }
  QPushButton* okButton() const { return ok_; }
  QLabel* lastLineLabel() const { return last_; }
  QLabel* currentLineLabel() const { return current_; }
  int line() const;

 private:
  int lineCount_;
  QLabel *last_, *current_;
  QLineEdit* field_;
  QPushButton *ok_, *cancel_;
};

}  // namespace vespra::studio
