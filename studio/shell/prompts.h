// Prompts: every question and message the studio puts to the user, behind
// one seam so that tests can answer them without a modal dialog. The
// studio's own answers come from QtPrompts.
#pragma once

#include <QMessageBox>
#include <QString>
#include <optional>

class QPrinter;
class QWidget;

namespace vespra::studio {

class Prompts {
 public:
  enum class Icon { Information, Warning, Error, Question };
  enum class Answer { Yes, No, Cancel };

  virtual ~Prompts() = default;
  virtual void message(QWidget* parent, const QString& caption, const QString& text, Icon icon) = 0;
  // Yes, No and Cancel.
  virtual Answer askSave(QWidget* parent, const QString& caption, const QString& text) = 0;
  // An existing file to open; empty when cancelled.
  virtual QString openFileName(QWidget* parent, const QString& directory) = 0;
  // Where to save (the user confirms overwriting); empty when cancelled.
  virtual QString saveFileName(QWidget* parent, const QString& directory, const QString& name) = 0;
  // A line of text; nothing when cancelled.
  virtual std::optional<QString> inputText(QWidget* parent, const QString& title, const QString& prompt,
                                           const QString& preset) = 0;
  // The print dialog: false when cancelled.
  virtual bool choosePrinter(QWidget* parent, QPrinter& printer) = 0;
};

// The file types of the open and save dialogs, in this order.
QString studioFileFilter();

class QtPrompts : public Prompts {
 public:
  void message(QWidget* parent, const QString& caption, const QString& text, Icon icon) override;
  Answer askSave(QWidget* parent, const QString& caption, const QString& text) override;
  QString openFileName(QWidget* parent, const QString& directory) override;
  QString saveFileName(QWidget* parent, const QString& directory, const QString& name) override;
  std::optional<QString> inputText(QWidget* parent, const QString& title, const QString& prompt,
                                   const QString& preset) override;
  bool choosePrinter(QWidget* parent, QPrinter& printer) override;
};

}  // namespace vespra::studio
