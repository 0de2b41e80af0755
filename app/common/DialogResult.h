#pragma once
// How a modal dialog was closed: the code QDialog::done() is given and
// QDialog::exec() and the prompter's runModal() return. OK and Close buttons
// give Ok (QDialog::Accepted), Cancel buttons give Cancel, closing the window
// or Escape gives Closed (QDialog::Rejected). A dialog with other ways out
// names their codes in an enum of its own.

#include <QDialog>

namespace app {

enum class DialogResult : int { Closed = QDialog::Rejected, Ok = QDialog::Accepted, Cancel = 2 };

// Closes `dialog` with `result`.
inline void finish(QDialog& dialog, DialogResult result) { dialog.done(static_cast<int>(result)); }

// The result of a modal run, as runModal() or exec() returned it.
inline DialogResult dialogResult(int code) { return static_cast<DialogResult>(code); }

} // namespace app
