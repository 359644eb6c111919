// SPDX-License-Identifier: MIT
#include "ui/file_filters.h"

namespace rz {

// The letter case is spelled out: the dialog matches the patterns as they stand.
QStringList D88FileFilters() { return {"D88 disk image (*.d88 *.D88 *.d77 *.D77)", "All Files (*)"}; }

QStringList RawImageFilters() {
  return {"Raw image (*.2d *.2D *.2dd *.2DD *.2hd *.2HD *.img *.IMG)", "All Files (*)"};
}

}  // namespace rz
