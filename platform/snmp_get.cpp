// net-snmp's single-session interface behind snmpGet. The library state set
// up by init_snmp is process-wide, so it is made once; MIB files are never
// read (numeric identifiers need none, and reading them costs time and fills
// standard error with warnings about missing modules).
#include "platform/snmp_get.h"

#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>

#include <cstring>
#include <memory>
#include <mutex>
#include <new>

namespace vemra::platform {
namespace {

// Sends one SNMP GET and turns the first variable of the answer into plain C++ values. snmpGet()
// makes sure the library is set up, opens a session, builds the request, waits for the answer and
// has copyVariable() copy it out. Each step that can fail returns a status of its own. Session and
// answer have owners that release them on every return, while the request is handed over to the
// library when it is sent.
void initialiseOnce() {
  static std::once_flag once;
  std::call_once(once, [] {
    // These switches must come before init_snmp, which would otherwise already have read the
    // configuration.
    netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_DONT_READ_CONFIGS, 1);
    netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_DISABLE_PERSISTENT_LOAD, 1);
    netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_DISABLE_PERSISTENT_SAVE, 1);
    netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_DONT_LOAD_HOST_FILES, 1);
    netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_MIB_ERRORS, 0);
    // No MIB modules and no MIB folder: nothing to scan or load.
    static char noModules[] = "mibs :";
    netsnmp_config_remember(noModules);
    netsnmp_set_mib_directory("");
    init_snmp("qzbidi");
  });
}

struct SessionCloser {
  void operator()(void* session) const { snmp_sess_close(session); }
};
struct PduFreer {
  void operator()(netsnmp_pdu* pdu) const { snmp_free_pdu(pdu); }
};

// The type tag decides which one value field is filled; the others keep their defaults. A missing
// value pointer leaves zero or an empty list.
SnmpVariable copyVariable(const netsnmp_variable_list& v) {
  SnmpVariable out;
  out.name.assign(v.name, v.name + v.name_length);
  out.type = v.type;
  switch (v.type) {
    case ASN_INTEGER:
      out.integer = v.val.integer ? *v.val.integer : 0;
      break;
    case ASN_COUNTER:
    case ASN_GAUGE:
    case ASN_TIMETICKS:
    case ASN_UINTEGER:
      // The library keeps these in a long, so the cast holds the value to 32 unsigned bits: -1
      // becomes 4294967295.
      out.integer = v.val.integer ? static_cast<std::uint32_t>(*v.val.integer) : 0;
      break;
    case ASN_COUNTER64:
      if (v.val.counter64)
        out.counter64 = (std::uint64_t{v.val.counter64->high} << 32) | (v.val.counter64->low & 0xFFFFFFFFu);
      break;
    case ASN_OBJECT_ID:
      // The length is in bytes, not parts: with 8-byte parts, 80 bytes make 10.
      if (v.val.objid) out.objectId.assign(v.val.objid, v.val.objid + v.val_len / sizeof(oid));
      break;
    // Also reached by version 2c's markers for a missing object, such as noSuchObject. These
    // arrive without an error status, so the reply says Ok and only the type tells.
    default:
      if (v.val.string && v.val_len > 0) out.bytes.assign(v.val.string, v.val.string + v.val_len);
      break;
  }
  return out;
}

}  // namespace

SnmpReply snmpGet(const std::string& peer, const std::string& community, const std::string& objectId,
                  unsigned timeoutMs) {
  initialiseOnce();
  netsnmp_session settings;
  snmp_sess_init(&settings);
  settings.version = SNMP_VERSION_2c;
  // The library counts in microseconds: 1500 ms becomes 1500000.
  settings.timeout = static_cast<long>(timeoutMs) * 1000;
  // The session's fields are pointers to non-const text, so they point into local copies that live
  // past the open call.
  std::string communityCopy = community;
  std::string peerCopy = peer;
  settings.community = reinterpret_cast<u_char*>(communityCopy.data());
  settings.community_len = communityCopy.size();
  settings.peername = peerCopy.data();
  std::unique_ptr<void, SessionCloser> session(snmp_sess_open(&settings));
  if (!session) return {SnmpStatus::OpenFailed, {}};

  oid name[MAX_OID_LEN];
  // Goes in as the room in the array and comes back as the number of parts read.
  size_t nameLength = MAX_OID_LEN;
  if (!read_objid(objectId.c_str(), name, &nameLength)) return {SnmpStatus::BadObjectId, {}};

  netsnmp_pdu* request = snmp_pdu_create(SNMP_MSG_GET);
  if (!request) return {SnmpStatus::NoMemory, {}};
  if (!snmp_add_null_var(request, name, nameLength)) {
    // Not yet sent, the request is still this function's to free.
    snmp_free_pdu(request);
    return {SnmpStatus::NoMemory, {}};
  }
  netsnmp_pdu* answer = nullptr;
  // The request is freed by the call whatever its outcome.
  const int status = snmp_sess_synch_response(session.get(), request, &answer);
  std::unique_ptr<netsnmp_pdu, PduFreer> response(answer);
  if (status == STAT_TIMEOUT) return {SnmpStatus::Timeout, {}};
  if (status != STAT_SUCCESS || !response) return {SnmpStatus::TransportError, {}};
  if (response->errstat != SNMP_ERR_NOERROR) return {SnmpStatus::ErrorStatus, {}};
  if (!response->variables) return {SnmpStatus::NoVariable, {}};
  try {
    // The copy is needed because the answer is freed on return; running out of memory while
    // copying becomes a status instead of an exception.
    return {SnmpStatus::Ok, copyVariable(*response->variables)};
  } catch (const std::bad_alloc&) {
    return {SnmpStatus::NoMemory, {}};
  }
}

}  // namespace vemra::platform
