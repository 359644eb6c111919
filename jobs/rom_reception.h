// SPDX-License-Identifier: MIT
// Saving the PC-8801's ROMs as image files in the current folder.
#pragma once

namespace rz {

class PeerLink;

// Fetches the ROMs the client offers (its ROM mask) into files named for them, each
// written beside its old copy and put in its place when complete. True when all came.
bool ReceiveRoms(PeerLink& link);

}  // namespace rz
