#include <windows.h>
// GUID_DEVCLASS_PORTS and DEVPKEY_Device_BusReportedDeviceDesc defined here, not imported.
#include <initguid.h>
//
#include <devguid.h>
#include <devpkey.h>
#include <setupapi.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cwctype>
#include <map>
#include <tuple>

#include "system/port_problem.h"
#include "system/serial_ports.h"
#include "system/windows_text.h"

namespace paragon::tools::sys {

namespace {

// "COM10" sorts as ("COM", 10), after ("COM", 2).
using SortKey = std::tuple<std::string, long, std::string>;
SortKey KeyOf(const std::string& name) {
  size_t digits = name.size();
  while (digits > 0 && std::isdigit(static_cast<unsigned char>(name[digits - 1]))) --digits;
  const std::string number = name.substr(digits);
  return {name.substr(0, digits), number.empty() ? -1 : std::atol(number.c_str()), name};
}

std::string Upper(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return char(std::toupper(c)); });
  return text;
}

// The registry's serial map: each value a device ("\Device\Serial0") and its port ("COM1").
void ReadSerialMap(std::map<SortKey, SerialPort>& ports) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, KEY_READ, &key) !=
      ERROR_SUCCESS) {
    return;
  }
  for (DWORD i = 0;; ++i) {
    wchar_t name[512];
    DWORD nameLength = DWORD(std::size(name));
    wchar_t data[256] = {};
    DWORD dataSize = sizeof data - sizeof(wchar_t);
    DWORD type = 0;
    const LONG result = RegEnumValueW(key, i, name, &nameLength, nullptr, &type,
                                      reinterpret_cast<BYTE*>(data), &dataSize);
    if (result == ERROR_NO_MORE_ITEMS) break;
    if (result != ERROR_SUCCESS || type != REG_SZ) continue;
    data[dataSize / sizeof(wchar_t)] = L'\0';
    const std::string port = Upper(Narrow(data));
    if (port.empty()) continue;
    SerialPort& entry = ports[KeyOf(port)];
    entry.name = port;
    entry.device = Narrow(std::wstring_view(name, nameLength));
  }
  RegCloseKey(key);
}

std::wstring Property(HDEVINFO set, SP_DEVINFO_DATA& device, DWORD property) {
  wchar_t text[1024] = {};
  DWORD type = 0;
  if (!SetupDiGetDeviceRegistryPropertyW(set, &device, property, &type,
                                         reinterpret_cast<BYTE*>(text),
                                         sizeof text - 2 * sizeof(wchar_t), nullptr)) {
    return L"";
  }
  // A list (REG_MULTI_SZ, the hardware ids) is kept whole, its entries apart by spaces.
  std::wstring out;
  for (const wchar_t* at = text; *at; at += wcslen(at) + 1) {
    if (!out.empty()) out += L' ';
    out += at;
    if (type != REG_MULTI_SZ) break;
  }
  return out;
}

// The four hex digits after "VID_" or "PID_" in a hardware id ("USB\VID_0403&PID_6001&REV_0600",
// "FTDIBUS\VID_0403+PID_6001+A1B2C3A\0000").
std::string IdAfter(const std::string& hardwareIds, const char* tag) {
  const std::string upper = Upper(hardwareIds);
  const size_t at = upper.find(tag);
  if (at == std::string::npos || at + 4 + 4 > upper.size()) return "";
  std::string id = upper.substr(at + 4, 4);
  for (char& c : id) {
    if (!std::isxdigit(static_cast<unsigned char>(c))) return "";
    c = char(std::tolower(static_cast<unsigned char>(c)));
  }
  return id;
}

// What SetupAPI knows of the ports' devices: the friendly name, and for a USB device its ids,
// maker and the product's own name (as the device reports it).
void ReadDevices(std::map<SortKey, SerialPort>& ports) {
  HDEVINFO set = SetupDiGetClassDevsW(&GUID_DEVCLASS_PORTS, nullptr, nullptr, DIGCF_PRESENT);
  if (set == INVALID_HANDLE_VALUE) return;
  for (DWORD i = 0;; ++i) {
    SP_DEVINFO_DATA device{};
    device.cbSize = sizeof device;
    if (!SetupDiEnumDeviceInfo(set, i, &device)) break;
    HKEY key = SetupDiOpenDevRegKey(set, &device, DICS_FLAG_GLOBAL, 0, DIREG_DEV, KEY_READ);
    if (key == INVALID_HANDLE_VALUE) continue;
    wchar_t name[64] = {};
    DWORD size = sizeof name - sizeof(wchar_t);
    DWORD type = 0;
    const bool named = RegQueryValueExW(key, L"PortName", nullptr, &type,
                                        reinterpret_cast<BYTE*>(name), &size) == ERROR_SUCCESS &&
                       type == REG_SZ;
    RegCloseKey(key);
    if (!named) continue;
    const std::string port = Upper(Narrow(name));
    if (port.rfind("COM", 0) != 0) continue;  // LPT1 and the like share the class
    SerialPort& entry = ports[KeyOf(port)];
    entry.name = port;
    entry.description = Narrow(Property(set, device, SPDRP_FRIENDLYNAME));
    const std::string ids = Narrow(Property(set, device, SPDRP_HARDWAREID));
    UsbDevice usb;
    usb.vendorId = IdAfter(ids, "VID_");
    usb.productId = IdAfter(ids, "PID_");
    if (usb.vendorId.empty() || usb.productId.empty()) continue;
    usb.manufacturer = Narrow(Property(set, device, SPDRP_MFG));
    wchar_t product[256] = {};
    DEVPROPTYPE propertyType = 0;
    if (SetupDiGetDevicePropertyW(set, &device, &DEVPKEY_Device_BusReportedDeviceDesc,
                                  &propertyType, reinterpret_cast<BYTE*>(product),
                                  sizeof product - sizeof(wchar_t), nullptr, 0) &&
        propertyType == DEVPROP_TYPE_STRING) {
      usb.product = Narrow(product);
    }
    entry.usb = usb;
  }
  SetupDiDestroyDeviceInfoList(set);
}

// Whether \\.\COMn names a device, asked without opening it for reading or writing.
bool Opens(const std::string& port) {
  const HANDLE handle =
      CreateFileA(("\\\\.\\" + port).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                  OPEN_EXISTING, 0, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    return error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION;
  }
  CloseHandle(handle);
  return true;
}

// The COMn names the system resolves that the map lacks. Wine fills its map as a session starts,
// from the ports it finds and those its registry names (HKLM\Software\Wine\Ports); a port
// named later, or a link made later in the prefix's dosdevices, opens all the same but is
// neither in the map nor a name QueryDosDevice knows: it is found by opening it.
void ReadDosDevices(std::map<SortKey, SerialPort>& ports) {
  for (int n = 1; n <= 256; ++n) {
    const std::string port = "COM" + std::to_string(n);
    if (ports.count(KeyOf(port))) continue;
    wchar_t target[1024] = {};
    const bool known = QueryDosDeviceW(Widen(port).c_str(), target, DWORD(std::size(target))) != 0;
    if (!known && !Opens(port)) continue;
    SerialPort& entry = ports[KeyOf(port)];
    entry.name = port;
    entry.device = known ? Narrow(target) : "";
  }
}

// Whether the library could open the port now: opened without sharing, as it opens it, and the
// line's settings read.
void Look(SerialPort& port) {
  const std::string path = "\\\\.\\" + port.name;
  const HANDLE handle = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                    OPEN_EXISTING, 0, nullptr);
  if (handle != INVALID_HANDLE_VALUE) {
    DCB line{};
    line.DCBlength = sizeof line;
    const bool serial = GetCommState(handle, &line);
    CloseHandle(handle);
    if (serial) return;
    port.state = PortState::kUnusable;
  } else {
    const DWORD error = GetLastError();
    port.state = error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION
                     ? PortState::kInUse
                     : PortState::kUnusable;
  }
  port.why = WhyPortCannotOpen(port.name);
  const std::string prefix = port.name + ": ";
  if (port.why.rfind(prefix, 0) == 0) port.why.erase(0, prefix.size());
}

}  // namespace

std::vector<SerialPort> ListSerialPorts() {
  std::map<SortKey, SerialPort> found;
  ReadSerialMap(found);
  ReadDevices(found);
  ReadDosDevices(found);
  std::vector<SerialPort> ports;
  for (auto& [key, port] : found) {
    Look(port);
    ports.push_back(std::move(port));
  }
  return ports;
}

}  // namespace paragon::tools::sys
