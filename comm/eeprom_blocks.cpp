// EEPROM block list, load and store: their jobs, reply decoding and the
// block's byte form.
#include "comm/eeprom_blocks.h"

#include "comm/block_checksum.h"
#include "comm/error.h"
#include "comm/field_limits.h"
#include "comm/request_builders.h"
#include "comm/request_template.h"
#include "platform/bytes.h"

namespace QzBidi {
namespace {

// A loaded block's head: result, a word not read, two header words, data size.
constexpr std::size_t kLoadedBlockHead = 20;
// Three 32-bit words that are kept and four bytes that are skipped.
constexpr std::size_t kListEntrySize = 16;
// Only the result word and the count byte at offset 4 are read from the head; entries start at
// offset 16 whatever lies between.
constexpr std::size_t kListHead = 16;

}  // namespace

// The 16 bytes beyond the data are four big-endian words, three before it and the checksum after
// it, so 32 data bytes give 48 and an empty block gives 16.
std::vector<std::uint8_t> EepromBlockData::Serialize() const {
  // Must come before the span is built and the size is cast to 32 bits. A null pointer is accepted
  // only with size 0.
  Error::VerifyArgument(size <= kMaxLengthField && (size == 0 || data != nullptr));
  const std::span<const std::uint8_t> bytes(data, size);
  std::vector<std::uint8_t> out;
  out.reserve(size + 16);
  vemra::ByteWriter w(out);
  w.be32(header0);
  w.be32(header1);
  w.be32(static_cast<std::uint32_t>(size));
  w.bytes(bytes);
  // The checksum covers the data alone, not the header words or the length; the load path checks
  // the same range.
  w.be32(commands::BlockChecksum(bytes));
  return out;
}

namespace commands {

// The result word is stored, not thrown, so a caller has to look at it before relying on the list.
EepromBlockList ListEepromBlocks::ParseResponse(Reply payload) const {
  VerifyMinimumReply(payload, RowOf("ListEepromBlocks").min_reply);
  vemra::ByteReader r(payload.span());
  EepromBlockList list;
  list.result = r.be32();
  const std::size_t count = r.u8();
  // Checked once before the loop so that no entry is read past the end: a count of 2 needs 48
  // bytes. Longer replies are accepted and the surplus is ignored.
  Error::VerifyResponse(payload.size() >= kListHead + kListEntrySize * count);
  r.seek(kListHead);
  for (std::size_t i = 0; i < count; ++i) {
    EepromBlockInfo info;
    info.first = r.be32();
    info.second = r.be32();
    info.third = r.be32();
    r.skip(4);
    list.blocks.push_back(info);
  }
  return list;
}

RundoRequestJob ListEepromBlocks::CreateJob(std::uint32_t jobId) {
  return {JobStartForControlJob(jobId), {ListEepromBlocksRequest()}, JobEndForControlJob(jobId)};
}

// Picks this command's reply out of the finished jobs by its response ID and leaves size check and
// decoding to the member overload.
EepromBlockList ListEepromBlocks::ParseResponse(const SequenceRef<RundoJob>& jobs) {
  const Command& reply = FindResponse(jobs, GetCommandDefinition().ResponseID());
  return ListEepromBlocks().ParseResponse(Reply(reply.payload));
}

RundoRequestJob LoadEepromBlockData::CreateJob(std::uint32_t jobId, std::uint32_t blockId) {
  return {JobStartForControlJob(jobId), {LoadEepromBlockDataRequest(blockId)}, JobEndForControlJob(jobId)};
}

LoadedEepromBlock LoadEepromBlockData::ParseResponse(const SequenceRef<RundoJob>& jobs) {
  const Reply payload = FindReplyPayload(jobs, JobRecordOf("LoadEepromBlockData"));
  vemra::ByteReader r(payload.span());
  LoadedEepromBlock block;
  block.result = r.be32();
  // Comes before the size checks, so a refusal too short to hold a block surfaces as the printer's
  // code and not as 1006.
  ThrowIfRefused(block);
  // The smallest valid reply is 24 bytes, head plus checksum with no data; this covers the reads
  // up to the size word at offset 16.
  Error::VerifyResponse(payload.size() >= kLoadedBlockHead + 4);
  r.skip(4);
  block.header0 = r.be32();
  block.header1 = r.be32();
  // Kept in 64 bits so that a size near the 32-bit limit cannot wrap the sum in the next check.
  const std::uint64_t size = r.be32();
  Error::VerifyResponse(payload.size() >= kLoadedBlockHead + 4 + size);
  const auto data = r.take(static_cast<std::size_t>(size));
  // The checksum word directly follows the data, so it can be read only after take has moved the
  // reader past it.
  Error::VerifyResponse(r.be32() == BlockChecksum(data));
  block.data.assign(data.begin(), data.end());
  return block;
}

// The maintenance mode request travels in the same job, ahead of the store; keep that order.
RundoRequestJob StoreEepromBlockData::CreateJob(std::uint32_t jobId, const EepromBlockData& block) {
  return {JobStartForControlJob(jobId),
          {MaintenanceModeRequest(), StoreEepromBlockDataRequest(block)},
          JobEndForControlJob(jobId)};
}

// Unlike the load, this hands a nonzero result back in the record without calling ThrowIfRefused,
// so the caller must check it.
ResultAndWord StoreEepromBlockData::ParseResponse(const SequenceRef<RundoJob>& jobs) {
  vemra::ByteReader r(FindReplyPayload(jobs, JobRecordOf("StoreEepromBlockData")).span());
  ResultAndWord reply;
  reply.result = r.be32();
  reply.word = r.be32();
  return reply;
}

}  // namespace commands
}  // namespace QzBidi
