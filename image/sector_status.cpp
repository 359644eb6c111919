// SPDX-License-Identifier: MIT
#include "image/sector_status.h"

#include <cstdio>

#include "image/d88.h"

namespace rz {

namespace {

constexpr SectorStatusKind kKnown[] = {
    {kStatusOk, "", "ok", nullptr, false, false},
    {kStatusDeletedData, "deleted", "deleted-data", nullptr, false, true},
    {kStatusIdCrc, "ID CRC", "id-crc", "ID CRC", true, false},
    {kStatusDataCrc, "DATA CRC", "data-crc", "DATA CRC", true, false},
    {kStatusNoAddressMark, "no address mark", "no-address-mark", "MAM", true, false},
};

// Its name on the maps is made of the byte itself.
constexpr SectorStatusKind kUnknown = {0, "", "other", nullptr, true, false};

const SectorStatusKind* FindStatus(uint8_t status) {
  for (const SectorStatusKind& kind : kKnown)
    if (kind.status == status) return &kind;
  return nullptr;
}

}  // namespace

const SectorStatusKind& SectorStatusOf(uint8_t status) {
  const SectorStatusKind* kind = FindStatus(status);
  return kind ? *kind : kUnknown;
}

std::string SectorStatusName(uint8_t status) {
  if (const SectorStatusKind* kind = FindStatus(status)) return kind->name;
  char text[16];
  std::snprintf(text, sizeof text, "status %02X", status);
  return text;
}

}  // namespace rz
