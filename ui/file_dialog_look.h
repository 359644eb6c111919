// SPDX-License-Identifier: MIT
// How the window's file dialogs look: Qt's own dialog (where no platform dialog is
// used) wide enough that its columns (name, size, kind, date) are not cut, in the
// Japanese texts as in the English ones.
#pragma once

class QFileDialog;

namespace rz {

void FitFileDialogColumns(QFileDialog& dialog);

}  // namespace rz
