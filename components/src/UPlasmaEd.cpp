#include "components/UPlasmaEd.h"

#include "toolkit/base/ByteOrder.h"

void TPlasmaRegion::SetFromData(const std::uint8_t* data, std::size_t size) {
  FRegion.reset();
  if (!data) return;
  // Banded data is kept exactly; other data the platform would accept is
  // taken as the platform takes it (its rectangles joined into bands).
  TRegion region;
  if (TRegion::ReadData(data, size, region) || TRegion::ReadAnyData(data, size, region)) FRegion = std::move(region);
}

void TPlasmaRegion::SetFromRegion(const std::optional<TRegion>& region) { FRegion = region; }

void TPlasmaRegion::ReadData(TStream& stream) {
  std::uint8_t count[4];
  stream.ReadBuffer(count, 4);
  auto n = static_cast<std::int32_t>(Get32(count));
  if (n <= 0) {
    SetFromRegion(std::nullopt);
    return;
  }
  // The count comes from outside: read what is there before trusting it.
  std::int64_t left = stream.Size() - stream.Position();
  if (left < n) throw EReadError("Stream read error");
  std::vector<std::uint8_t> buffer(static_cast<std::size_t>(n));
  stream.ReadBuffer(buffer.data(), buffer.size());
  SetFromData(buffer.data(), buffer.size());
}

void TPlasmaRegion::WriteData(TStream& stream) const {
  std::vector<std::uint8_t> data;
  if (FRegion) data = FRegion->Data();
  std::uint8_t count[4];
  Put32(count, static_cast<std::uint32_t>(data.size()));
  stream.WriteBuffer(count, 4);
  if (!data.empty()) stream.WriteBuffer(data.data(), data.size());
}

std::vector<std::uint8_t> TPlasmaRegion::Data() const {
  TMemoryStream s;
  WriteData(s);
  auto* p = static_cast<const std::uint8_t*>(s.Memory());
  return std::vector<std::uint8_t>(p, p + s.Size());
}

void TPlasmaRegion::SetData(const std::vector<std::uint8_t>& bytes) {
  TReadOnlyMemoryStream s(bytes.data(), bytes.size());
  ReadData(s);
}
