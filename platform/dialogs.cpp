/*
 * Sends every message box, file dialog and directory choice either to the real Qt widget or, while
 * the test seam is active, to seam::state(). The seam records what would have been shown and hands
 * back the next scripted answer. messageBox maps the program's button flags onto QMessageBox
 * standard buttons and back through one table, and the file dialogs share takePicked for their
 * scripted paths. chooseDirectory runs its existence check and creation question after either
 * source, so scripted paths meet those messages too. ProgressWindow paints the LongWork state in a
 * modal QProgressDialog or, under the seam, logs its title and updates.
 */
#include "platform/dialogs.h"

#include <QAbstractButton>

#include <QApplication>
#include <algorithm>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPixmap>
#include <QProgressDialog>
#include <QPushButton>

#include "platform/seams.h"
#include "platform/settings.h"

namespace vdl {

namespace {

// The box's own caption and buttons speak the program's language, as a
// desktop in that language gives them.
QString defaultTitle(MsgKind kind) {
  switch (kind) {
    case MsgKind::Error: return L(QStringLiteral("Error"), QStringLiteral("Erreur"));
    case MsgKind::Warning: return L(QStringLiteral("Warning"), QStringLiteral("Avertissement"));
    case MsgKind::Information: return QStringLiteral("Information");
    case MsgKind::Confirmation: return L(QStringLiteral("Confirm"), QStringLiteral("Confirmation"));
    case MsgKind::Plain: break;
  }
  // A plain message is captioned with the application name.
  return QCoreApplication::applicationName();
}

// What an unanswered box returns in a test: the most cautious button.
MsgButton cautious(MsgButtons buttons) {
  // Order of preference: mbYes|mbNo gives mbNo, mbOK|mbCancel gives mbCancel, and mbYes|mbRetry
  // gives mbYes.
  for (MsgButton b : {mbCancel, mbAbort, mbNo, mbOK, mbYes, mbIgnore, mbRetry})
    if (buttons & b) return b;
  // Reached only when none of the listed flags is set in buttons.
  return mbOK;
}

// One table serves three uses: building the standard button set, choosing the default, and turning
// exec()'s result back into a MsgButton.
const std::pair<MsgButton, QMessageBox::StandardButton> kButtonMap[] = {
    {mbYes, QMessageBox::Yes},     {mbNo, QMessageBox::No},
    {mbOK, QMessageBox::Ok},       {mbCancel, QMessageBox::Cancel},
    {mbAbort, QMessageBox::Abort}, {mbRetry, QMessageBox::Retry},
    {mbIgnore, QMessageBox::Ignore},
};

}  // namespace

MsgButton messageBox(MsgKind kind, const QString& text, MsgButtons buttons,
                     const QString& title, MsgButton defaultButton) {
  if (buttons == mbNone) buttons = mbOK;
  // A default outside the set is dropped: buttons mbYes|mbNo with default mbCancel leaves the
  // choice to the toolkit.
  if (!(buttons & defaultButton)) defaultButton = mbNone;
  const QString caption = title.isEmpty() ? defaultTitle(kind) : title;
  auto& seam = seam::state();
  if (seam.active) {
    seam::ShownMessage shown{kind, caption, text, buttons, defaultButton};
    seam.messages.push_back(shown);
    if (seam.onMessage) seam.onMessage(shown);
    // An empty answer queue still returns a value, the cautious button, so the code under test
    // goes on while the problem is logged.
    if (seam.answers.empty()) {
      seam.problems.push_back("unanswered message: " + text);
      return cautious(buttons);
    }
    MsgButton answer = seam.answers.front();
    seam.answers.pop_front();
    // The scripted answer is returned even when it was not offered; only a problem is logged.
    if (!(buttons & answer))
      seam.problems.push_back("answer not offered by message: " + text);
    return answer;
  }

  QMessageBox box(QApplication::activeWindow());
  box.setWindowTitle(caption);
  box.setText(text);
  switch (kind) {
    case MsgKind::Error: box.setIcon(QMessageBox::Critical); break;
    case MsgKind::Warning: box.setIcon(QMessageBox::Warning); break;
    case MsgKind::Information: box.setIcon(QMessageBox::Information); break;
    case MsgKind::Confirmation: box.setIcon(QMessageBox::Question); break;
    case MsgKind::Plain: box.setIcon(QMessageBox::NoIcon); break;
  }
  QMessageBox::StandardButtons std;
  for (auto [ours, theirs] : kButtonMap)
    if (buttons & ours) std |= theirs;
  box.setStandardButtons(std);
  // Only the buttons present in the box are relabelled, because button() returns null for the
  // others.
  if (Language == 'F') {
    const std::pair<QMessageBox::StandardButton, const char*> french[] = {
        {QMessageBox::Yes, "Oui"},         {QMessageBox::No, "Non"},
        {QMessageBox::Ok, "OK"},           {QMessageBox::Cancel, "Annuler"},
        {QMessageBox::Abort, "Abandonner"}, {QMessageBox::Retry, "Réessayer"},
        {QMessageBox::Ignore, "Ignorer"}};
    for (const auto& [button, text] : french)
      if (QAbstractButton* b = box.button(button)) b->setText(QString::fromUtf8(text));
  }
  // mbNone has no entry in the table, so no default button is set in that case.
  for (auto [ours, theirs] : kButtonMap)
    if (ours == defaultButton) box.setDefaultButton(theirs);
  const int result = box.exec();
  for (auto [ours, theirs] : kButtonMap)
    if (result == theirs) return ours;
  // A result that matches no table entry falls back to the cautious button.
  return cautious(buttons);
}

void showMessage(const QString& text) { messageBox(MsgKind::Plain, text, mbOK); }

bool askBeforeDeleting(const QString& text) {
  return messageBox(MsgKind::Warning, text, mbYes | mbCancel, QString(), mbCancel) == mbYes;
}

QStringList qtFilters(const QString& filter) {
  QStringList out;
  const QStringList parts = filter.split('|');
  // Entries come in description/patterns pairs: "Pictures|*.jpg;*.bmp|All|*.*" gives "Pictures
  // (*.jpg *.bmp)" and "All (*.*)". A last description without patterns is dropped.
  for (int i = 0; i + 1 < parts.size(); i += 2) {
    QString patterns = parts[i + 1];
    patterns.replace(';', ' ');
    out << QStringLiteral("%1 (%2)").arg(parts[i], patterns);
  }
  return out;
}

namespace {

// Shows the picture under the selected file, as the breeders pick pictures.
class PreviewFileDialog : public QFileDialog {
 public:
  explicit PreviewFileDialog(QWidget* parent) : QFileDialog(parent) {
    // The widget-based dialog is used so that its Qt layout can take the preview.
    setOption(QFileDialog::DontUseNativeDialog, true);
    preview_ = new QLabel(this);
    preview_->setFixedSize(200, 200);
    preview_->setAlignment(Qt::AlignCenter);
    preview_->setFrameShape(QFrame::StyledPanel);
    // The preview takes a new column spanning every existing row. If the layout is not a grid, the
    // label is created but never placed.
    if (auto* grid = qobject_cast<QGridLayout*>(layout()))
      grid->addWidget(preview_, 0, grid->columnCount(), grid->rowCount(), 1);
    connect(this, &QFileDialog::currentChanged, this, [this](const QString& path) {
      // A path that is not a loadable picture, such as a folder, gives a null pixmap and clears
      // the preview.
      QPixmap pm(path);
      if (pm.isNull())
        preview_->clear();
      else
        preview_->setPixmap(pm.scaled(preview_->size(), Qt::KeepAspectRatio,
                                      Qt::SmoothTransformation));
    });
  }

 private:
  QLabel* preview_;
};

QString takePicked(seam::ShownFileDialog shown) {
  auto& seam = seam::state();
  seam.fileDialogs.push_back(shown);
  // An empty queue logs a problem and returns an empty path, which the callers treat as a cancel.
  if (seam.pickedPaths.empty()) {
    seam.problems.push_back("unanswered file dialog: " + shown.title);
    return {};
  }
  QString path = seam.pickedPaths.front();
  seam.pickedPaths.pop_front();
  return path;
}

}  // namespace

QString openFileDialog(const FileDialogOptions& o, QWidget* parent) {
  if (seam::state().active)
    return takePicked({seam::ShownFileDialog::OpenFile, o.title, o.filter, o.initialDir, o.fileName});
  if (!parent) parent = QApplication::activeWindow();
  // The unique_ptr deletes either dialog class on every return path.
  std::unique_ptr<QFileDialog> dlg(o.picturePreview ? new PreviewFileDialog(parent)
                                                    : new QFileDialog(parent));
  dlg->setWindowTitle(o.title);
  dlg->setDirectory(o.initialDir);
  dlg->setNameFilters(qtFilters(o.filter));
  dlg->setFileMode(QFileDialog::ExistingFile);
  if (!o.fileName.isEmpty()) dlg->selectFile(o.fileName);
  if (dlg->exec() != QDialog::Accepted || dlg->selectedFiles().isEmpty()) return {};
  return QDir::toNativeSeparators(dlg->selectedFiles().first());
}

QString saveFileDialog(const FileDialogOptions& o, QWidget* parent) {
  if (seam::state().active)
    return takePicked({seam::ShownFileDialog::SaveFile, o.title, o.filter, o.initialDir, o.fileName});
  if (!parent) parent = QApplication::activeWindow();
  QFileDialog dlg(parent);
  dlg.setWindowTitle(o.title);
  dlg.setDirectory(o.initialDir);
  dlg.setNameFilters(qtFilters(o.filter));
  dlg.setAcceptMode(QFileDialog::AcceptSave);
  // AnyFile lets the user type a name that does not exist yet.
  dlg.setFileMode(QFileDialog::AnyFile);
  if (!o.fileName.isEmpty()) dlg.selectFile(o.fileName);
  if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return {};
  return QDir::toNativeSeparators(dlg.selectedFiles().first());
}

QString chooseDirectory(const QString& startDir, QWidget* parent) {
  QString picked;
  if (seam::state().active) {
    picked = takePicked({seam::ShownFileDialog::Directory, QString(), QString(), startDir, QString()});
  } else {
    if (!parent) parent = QApplication::activeWindow();
    QFileDialog dlg(parent);
    dlg.setFileMode(QFileDialog::Directory);
    dlg.setOption(QFileDialog::ShowDirsOnly, true);
    dlg.setOption(QFileDialog::DontUseNativeDialog, true);
    dlg.setDirectory(startDir);
    dlg.setWindowTitle(L("Choose a directory", "Choisir un répertoire"));
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return {};
    picked = dlg.selectedFiles().first();
  }
  if (picked.isEmpty()) return {};
  // A missing folder is created only after Yes; No, or any other answer, returns an empty text.
  if (!QFileInfo(picked).isDir()) {
    if (messageBox(MsgKind::Confirmation,
                   L(QStringLiteral("The folder \"%1\" does not exist. Create it?"),
                     QStringLiteral("Le répertoire \"%1\" n'existe pas. Le créer ?"))
                       .arg(picked),
                   mbYes | mbNo) != mbYes)
      return {};
    // mkpath also creates every missing parent folder.
    if (!QDir().mkpath(picked)) {
      messageBox(MsgKind::Error, L(QStringLiteral("Cannot create the folder \"%1\""),
                                   QStringLiteral("Impossible de créer le répertoire \"%1\""))
                                     .arg(picked));
      return {};
    }
  }
  QString clean = QDir::toNativeSeparators(QDir::cleanPath(picked));
  while (clean.size() > 1 && clean.endsWith(QDir::separator())) clean.chop(1);
  return clean;
}

ProgressWindow::ProgressWindow(const QString& title, QWidget* parent) : title_(title) {
  // Under the seam no dialog is made, so dialog_ stays null. update() then records instead of
  // painting, and the destructor has nothing to remove.
  if (seam::state().active) {
    seam::state().progressWindows.push_back(title);
    return;
  }
  if (!parent) parent = QApplication::activeWindow();
  dialog_ = new QProgressDialog(parent);
  dialog_->setObjectName(QStringLiteral("ProgressWindow"));
  dialog_->setWindowTitle(title);
  dialog_->setWindowModality(Qt::ApplicationModal);
  // The dialog has no cancel button and is shown at once. It is neither hidden nor reset when the
  // bar reaches 100.
  dialog_->setCancelButton(nullptr);
  dialog_->setMinimumDuration(0);
  dialog_->setAutoClose(false);
  dialog_->setAutoReset(false);
  dialog_->setRange(0, 100);
  dialog_->setMinimumWidth(460);
  dialog_->setValue(0);
  dialog_->show();
  // The work runs on this thread, so events are pumped here to paint the window before the work
  // starts.
  QApplication::processEvents();
}

ProgressWindow::~ProgressWindow() {
  if (dialog_) {
    dialog_->hide();
    // Deletion is left to the event loop rather than done here.
    dialog_->deleteLater();
  }
}

void ProgressWindow::update(const QString& text, int percent) {
  // Out-of-range values are clamped; for example, 130 shows as 100.
  percent = std::clamp(percent, 0, 100);
  // A repeat of the last text and percent is skipped, so callers may call as often as they like.
  if (percent == lastPercent_ && text == lastText_) return;
  lastPercent_ = percent;
  lastText_ = text;
  if (!dialog_) {
    if (seam::state().active) seam::state().progressUpdates.emplace_back(text, percent);
    return;
  }
  dialog_->setLabelText(text);
  dialog_->setValue(percent);
  QApplication::processEvents();
}

// The default display: the phase text and its percent, passed to update().
void ProgressWindow::show() { update(phaseText(), percent()); }

}  // namespace vdl
