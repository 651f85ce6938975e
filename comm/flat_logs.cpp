// The flat interface's logs and EEPROM blocks: the caller's callback and
// context wrapped as the facades' data receiver, and the block list and block
// records with their own release functions.
#include "comm/flat_interface.h"

using namespace QzBidi;
using namespace QzBidi::flat;

// The list is copied field by field, but a caller may also read it as the
// library's own entries: both are three words of 4, 4 and 8 bytes.
static_assert(sizeof(EepromBlockInfo) == sizeof(qzbidi_eeprom_block_info_tag));
// Equal sizes alone would not show that the fields stand in the same order, hence the offsets.
static_assert(offsetof(EepromBlockInfo, second) == offsetof(qzbidi_eeprom_block_info_tag, second));
static_assert(offsetof(EepromBlockInfo, third) == offsetof(qzbidi_eeprom_block_info_tag, third));

namespace {

constexpr const char* kRecordArgument = "record";

}  // namespace

extern "C" {

VEMRA_API void qzbidi_fetch_log(qzbidi_printer_tag* printer, qzbidi_data_callback_t callback, void* context,
                                qzbidi_error_tag* err) {
  // The receiver is built inside the body. As an argument of Call it would be made outside Guard,
  // where an exception could not be turned into an error record.
  Invoke(printer, err, [&](const Bidi& bidi) { bidi.FetchLog(Receiver(callback, context)); });
}

VEMRA_API char* qzbidi_fetch_parts_log(qzbidi_printer_tag* printer, time_t start_time, uint32_t request_word,
                                       qzbidi_data_callback_t callback, void* context, qzbidi_error_tag* err) {
  return OnPrinter<char*>(printer, err, [&](const qzbidi_printer_tag& handle) {
    // A time out of range is refused while the arguments are made, so it is reported ahead of a
    // NULL callback, which the facade checks only once it is called.
    return Out(handle.bidi().FetchPartsLog(TimePoint(handle, start_time), request_word, Receiver(callback, context)));
  });
}

VEMRA_API char* qzbidi_fetch_parts_log_vemra(qzbidi_printer_tag* printer, time_t start_time, uint32_t request_word,
                                             qzbidi_data_callback_t callback, void* context, qzbidi_error_tag* err) {
  return OnPrinter<char*>(printer, err, [&](const qzbidi_printer_tag& handle) {
    return Out(
        handle.bidi().FetchPartsLogVemra(TimePoint(handle, start_time), request_word, Receiver(callback, context)));
  });
}

VEMRA_API qzbidi_eeprom_block_info_list_tag qzbidi_list_eeprom_blocks(qzbidi_printer_tag* printer,
                                                                      qzbidi_error_tag* err) {
  return OnPrinter<qzbidi_eeprom_block_info_list_tag>(printer, err, [](const qzbidi_printer_tag& handle) {
    const std::vector<EepromBlockInfo> blocks = handle.bidi().ListEepromBlocks();
    // With no blocks this is still a pointer that is not NULL, so an empty list differs from the
    // {0, NULL} of a failed call.
    auto items = std::make_unique<qzbidi_eeprom_block_info_tag[]>(blocks.size());
    for (std::size_t i = 0; i < blocks.size(); ++i) items[i] = {blocks[i].first, blocks[i].second, blocks[i].third};
    return qzbidi_eeprom_block_info_list_tag{blocks.size(), items.release()};
  });
}

VEMRA_API void qzbidi_free_eeprom_block_info(qzbidi_eeprom_block_info_tag* items) { delete[] items; }

VEMRA_API qzbidi_eeprom_block_data_tag* qzbidi_load_eeprom_block_data(qzbidi_printer_tag* printer, uint32_t block,
                                                                      qzbidi_error_tag* err) {
  return OnPrinter<qzbidi_eeprom_block_data_tag*>(printer, err, [&](const qzbidi_printer_tag& handle) {
    commands::LoadedEepromBlock loaded = handle.bidi().LoadEepromBlockData(block);
    auto record = std::make_unique<qzbidi_eeprom_block_data_tag>();
    // The vector moves to the heap so that its bytes outlive the call. Both unique_ptrs keep hold
    // until the record is filled, so a failed allocation here frees the record too.
    auto data = std::make_unique<std::vector<std::uint8_t>>(std::move(loaded.data));
    record->header[0] = loaded.header0;
    record->header[1] = loaded.header1;
    record->size = data->size();
    // Borrowed from the vector behind owner, and so valid only until the record is released; it
    // must not go to qzbidi_free_bytes.
    record->data = data->data();
    record->owner = data.release();
    return record.release();
  });
}

VEMRA_API void qzbidi_free_eeprom_block_data(qzbidi_eeprom_block_data_tag* record) {
  if (record == nullptr) return;
  // owner is an untyped pointer, so the cast must name the very type that the load function
  // allocated. It is read from the record, which therefore goes last. A record that the caller
  // filled in must not come here.
  delete static_cast<std::vector<std::uint8_t>*>(record->owner);
  delete record;
}

VEMRA_API void qzbidi_store_eeprom_block_data(qzbidi_printer_tag* printer, const qzbidi_eeprom_block_data_tag* record,
                                              qzbidi_error_tag* err) {
  OnPrinter<void>(printer, err, [&](const qzbidi_printer_tag& handle) {
    const qzbidi_eeprom_block_data_tag& block = *Required(handle, record, kRecordArgument);
    // owner is not read, so a record filled in by the caller serves as well as a loaded one. The
    // bytes are handed on by pointer and size without a copy in this function.
    handle.bidi().StoreEepromBlockData({block.header[0], block.header[1], block.data, block.size});
  });
}

}  // extern "C"
