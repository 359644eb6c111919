// SPDX-License-Identifier: MIT
// Saving the PC-8801's ROMs as image files in the current folder.
#include "jobs/rom_reception.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "image/file_io.h"
#include "jobs/job_files.h"
#include "log/log_bridge.h"
#include "log/text_language.h"
#include "link/commands.h"
#include "link/peer_link.h"

namespace rz {

namespace {

constexpr int kRomBlockSize = 4096;
// On a 2D-only machine the disk ROM is half a block.
constexpr int kSmallDiskRomSize = 2048;

struct RomFile {
  const char* name;
  int firstBlock;
  int blocks;
  int maskBit;  // -1: always fetched
};

constexpr RomFile kRomFiles[] = {
    {"kanji1.rom", 0, 32, 0},  {"kanji2.rom", 32, 32, 1}, {"n88.rom", 64, 8, -1},
    {"n80.rom", 72, 8, -1},    {"n88_0.rom", 80, 2, -1},  {"n88_1.rom", 82, 2, -1},
    {"n88_2.rom", 84, 2, -1},  {"n88_3.rom", 86, 2, -1},  {"disk.rom", 88, 2, -1},
    {"cdbios.rom", 96, 16, 3}, {"jisyo.rom", 112, 128, 2},
};
constexpr int kDiskRomEntry = 8;

bool Selected(const RomFile& rom, uint8_t romMask) {
  return rom.maskBit < 0 || (romMask & (1u << rom.maskBit)) != 0;
}

// Removes the temporary file of an unfinished ROM, so the earlier copy stays the
// only one.
void Discard(FileIO& file, const std::string& tempName) {
  file.Close();
  std::remove(tempName.c_str());
}

}  // namespace

bool ReceiveRoms(PeerLink& link) {
  const uint8_t romMask = link.clientInfo.romMask;
  int total = 0;
  for (const RomFile& rom : kRomFiles) {
    if (Selected(rom, romMask)) total += rom.blocks;
  }
  int count = 0;
  const uint8_t fast = link.fastReceive ? 1 : 0;
  std::vector<uint8_t> block(kRomBlockSize);

  for (int entry = 0; entry < static_cast<int>(std::size(kRomFiles)); ++entry) {
    const RomFile& rom = kRomFiles[entry];
    if (!Selected(rom, romMask)) continue;
    // Received beside the real file and put in its place only when complete, so a
    // failed run never leaves a cut ROM under the real name.
    const std::string tempName = std::string(rom.name) + ".tmp";
    FileIO file;
    if (!file.Open(tempName, FileIO::CreateAlways)) {
      const std::string reason = OpenFailureReason(file, errno);
      // After a progress line, start a new line so the message does not replace it.
      LogPrint(count > 0 ? "\n%s を作れません. %s\n" : "%s を作れません. %s\n", tempName.c_str(), reason.c_str());
      return false;
    }
    const bool halfDiskRom = entry == kDiskRomEntry && link.clientInfo.hdDrives == 0;
    for (int k = 0; k < rom.blocks; ++k) {
      ++count;
      LogPrint("ROM データを受信中 (%d/%d)\r", count, total);
      const uint8_t command[3] = {CMD_READ_ROM, static_cast<uint8_t>(rom.firstBlock + k), fast};
      int result = link.SendPacket(command, 3, true, false);
      if (result != 0) {
        LogPrint("\nError1: %d\n", result);
        LogPrint("%s を受信できませんでした.\n", rom.name);
        Discard(file, tempName);
        return false;
      }
      link.lastReceivedLength = 0;
      result = link.ReceivePacket(block.data(), kRomBlockSize, link.fastReceive);
      if (result != 0) {
        LogPrint("\nError2: %d\n", result);
        LogPrint("%s を受信できませんでした.\n", rom.name);
        Discard(file, tempName);
        return false;
      }
      // A short block would leave invented bytes in the file.
      if (link.lastReceivedLength < kRomBlockSize) {
        LogPrint("\nROM データが不足しています (%d バイト).\n", link.lastReceivedLength);
        LogPrint("%s を受信できませんでした.\n", rom.name);
        Discard(file, tempName);
        return false;
      }
      const int size = halfDiskRom ? kSmallDiskRomSize : kRomBlockSize;
      errno = 0;
      if (file.Write(block.data(), size) != size) {
        const std::string reason = errno != 0 ? SystemReason(errno) : std::string(Translate("書き込みが途中で止まりました"));
        LogPrint("\n%s に書き込めません. %s\n", tempName.c_str(), reason.c_str());
        Discard(file, tempName);
        return false;
      }
      if (halfDiskRom) break;
    }
    file.Close();
    if (std::rename(tempName.c_str(), rom.name) != 0) {
      const std::string reason = SystemReason(errno);
      LogPrint("\n%s を置き換えられません. %s\n", rom.name, reason.c_str());
      std::remove(tempName.c_str());
      return false;
    }
  }
  LogPrint("\n\n");
  const uint8_t end[1] = {CMD_END};
  link.SendPacket(end, 1, true, false);
  return true;
}

}  // namespace rz
