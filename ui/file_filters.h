// SPDX-License-Identifier: MIT
// The name filters of the window's file dialogs: D88 files under the names other
// machines give the same container (the FM-7's ".d77"), and raw sector images.
#pragma once

#include <QStringList>

namespace rz {

QStringList D88FileFilters();
QStringList RawImageFilters();

}  // namespace rz
