#pragma once

#include <QFileDialog>
#include <QLineEdit>

namespace nvclass::test {

// Types `names` into a file dialog's name field and accepts the dialog.
// selectFile() leaves that field alone while it has the focus, so a dialog
// that got activated first would be accepted with no file and stay open.
inline void AcceptFileDialog(QFileDialog& dialog, const QString& names)
{
    dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(names);
    // Public in QDialog; the call still reaches the file dialog's own.
    static_cast<QDialog&>(dialog).accept();
}

} // namespace nvclass::test
