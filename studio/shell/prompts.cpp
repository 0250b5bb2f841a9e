/*
 * Answers the Prompts questions with standard Qt dialogs run modally. It maps their results to
 * Prompts' own answers, empty strings or nullopt, so callers never see Qt's dialog codes. The open
 * and save dialogs share studioFileFilter, and both add "vss" when the user types a name without a
 * suffix.
 */
#include "prompts.h"

#include <QFileDialog>
#include <QInputDialog>
#include <QPrintDialog>
#include <QPrinter>

namespace vespra::studio {

QString studioFileFilter() {
  return QStringLiteral(
      "Vespra Studio Files (*.vss *.vsc);;HTML Files (*.htm *.html);;Text Files (*.txt);;All Files (*)");
}

void QtPrompts::message(QWidget* parent, const QString& caption, const QString& text, Icon icon) {
  // Icon::Error is the one value that falls through to Critical.
  QMessageBox box(icon == Icon::Information ? QMessageBox::Information
                  : icon == Icon::Warning   ? QMessageBox::Warning
                  : icon == Icon::Question  ? QMessageBox::Question
                                            : QMessageBox::Critical,
                  caption, text, QMessageBox::Ok, parent);
  box.exec();
}

Prompts::Answer QtPrompts::askSave(QWidget* parent, const QString& caption, const QString& text) {
  const auto b = QMessageBox::warning(parent, caption, text, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                                      QMessageBox::Yes);
  // Yes is the default button. Anything other than Yes or No is reported as Cancel.
  return b == QMessageBox::Yes ? Answer::Yes : b == QMessageBox::No ? Answer::No : Answer::Cancel;
}

QString QtPrompts::openFileName(QWidget* parent, const QString& directory) {
  QFileDialog dialog(parent, QString(), directory, studioFileFilter());
  // ExistingFile lets the user accept only a file that already exists.
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setDefaultSuffix(QStringLiteral("vss"));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return dialog.selectedFiles().first();
}

QString QtPrompts::saveFileName(QWidget* parent, const QString& directory, const QString& name) {
  QFileDialog dialog(parent, QString(), directory, studioFileFilter());
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setDefaultSuffix(QStringLiteral("vss"));
  // Fills in the suggested name in the name field.
  dialog.selectFile(name);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return dialog.selectedFiles().first();
}

std::optional<QString> QtPrompts::inputText(QWidget* parent, const QString& title, const QString& prompt,
                                            const QString& preset) {
  bool ok = false;
  const QString text = QInputDialog::getText(parent, title, prompt, QLineEdit::Normal, preset, &ok);
  // A cancelled dialog gives nullopt, while an accepted empty line stays an empty string, so
  // callers can tell the two apart.
  if (!ok) return std::nullopt;
  return text;
}

}  // namespace vespra::studio

namespace vespra::studio {

bool QtPrompts::choosePrinter(QWidget* parent, QPrinter& printer) {
  QPrintDialog dialog(&printer, parent);
  // The print dialog writes the user's choices into printer, which the caller then prints with.
  return dialog.exec() == QDialog::Accepted;
}

}  // namespace vespra::studio
