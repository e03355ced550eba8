/*
 * Emulates usbfs device nodes under a umockdev testbed, so a program started with ChildEnvironment
 * talks to MockUsbDevice objects instead of hardware. The constructor records two hubs; Plug
 * attaches an ioctl handler for one device node and then adds its udev record. Each Node holds one
 * device's state behind its own mutex, shared by the testbed's handler thread and by WithDevice
 * and Log on the test's thread. Submitted URBs complete into `done` at once (control, bulk OUT) or
 * wait in `pending` (bulk IN) until the device answers, and each program reaps only its own. A
 * fault set at Plug starts at a bulk transfer and then stays in force.
 */
#include "adapters/testing/umockdev/usb_testbed.h"

#include <linux/ioctl.h>
#include <linux/usbdevice_fs.h>
#include <sys/stat.h>
#include <umockdev.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <iterator>
#include <map>
#include <mutex>
#include <stdexcept>

// The process environment that ChildEnvironment copies.
extern char** environ;

namespace brivel::testing {

// The testbed keeps a raw pointer to each plugged device and clears m_plugged only in its own
// destructor, so a device that is still flagged would be used after destruction; aborting makes
// that declaration order fail loudly.
MockUsbDevice::~MockUsbDevice() {
    if (m_plugged) {
        std::fprintf(stderr,
                     "usb testbed: a device was destroyed while its testbed still served it; "
                     "declare the testbed after its devices\n");
        std::abort();
    }
}

namespace {

// Every node is on bus 1; for address 2 NodeName gives "bus/usb/001/002".
constexpr int kBus = 1;

// Two lowercase digits per byte, so {0x12, 0x01} becomes "1201".
std::string Hex(const UsbBytes& bytes) {
    std::string text;
    char pair[3];
    for (uint8_t byte : bytes) {
        std::snprintf(pair, sizeof pair, "%02x", byte);
        text += pair;
    }
    return text;
}

std::string NodeName(int address) {
    char name[32];
    std::snprintf(name, sizeof name, "bus/usb/%03d/%03d", kBus, address);
    return name;
}

// A hub: class 9, one interface with its interrupt endpoint.
UsbBytes HubDescriptors() {
    // The configuration's total length of 25 is the sum of its three descriptors, 9 + 9 + 7.
    UsbBytes bytes = DeviceDescriptor(0x1d6b, 0x0002, 0x0601, 9);
    const UsbBytes config = {9, 2, 25,   0, 1, 1, 0, 0xE0, 0,  // configuration
                             9, 4, 0,    0, 1, 9, 0, 0,    0,  // interface, hub class
                             7, 5, 0x81, 3, 4, 0, 12};         // interrupt IN
    bytes.insert(bytes.end(), config.begin(), config.end());
    return bytes;
}

std::string Attributes(const std::vector<std::pair<std::string, std::string>>& attributes) {
    std::string text;
    for (const auto& [name, value] : attributes) {
        // The escaped \n is part of the attribute's value in the record format; the real newline
        // ends the record line.
        text += "A: " + name + "=" + value + "\\n\n";
    }
    return text;
}

// Builds a umockdev record: P is the sysfs path, N the node, E udev properties, A sysfs attributes
// and H the binary descriptors attribute in hex.
std::string DeviceRecord(const std::string& sysPath, int address, const UsbBytes& descriptors,
                         const std::vector<std::pair<std::string, std::string>>& attributes = {}) {
    char numbers[160];
    std::snprintf(numbers, sizeof numbers,
                  "E: BUSNUM=%03d\nE: DEVNUM=%03d\nA: busnum=%d\\n\nA: devnum=%d\\n\n", kBus,
                  address, kBus, address);
    const std::string node = NodeName(address);
    return "P: " + sysPath + "\nN: " + node +
           "\nE: SUBSYSTEM=usb\nE: DEVTYPE=usb_device\nE: DEVNAME=/dev/" + node + "\n" + numbers +
           "A: speed=480\\n\nA: bConfigurationValue=1\\n\nH: descriptors=" + Hex(descriptors) +
           "\n" + Attributes(attributes);
}

// Little-endian: bytes {0x34, 0x12} give 0x1234.
uint16_t Le16(const uint8_t* at) {
    return static_cast<uint16_t>(at[0] | at[1] << 8);
}

// One submitted URB: the testbed's copies of the block and of its buffer, synced back to the
// program when the URB is reaped.
struct Urb {
    // The program that submitted the URB; only that program may reap or discard it.
    UMockdevIoctlClient* client;
    UMockdevIoctlData* block;
    UMockdevIoctlData* buffer;  // nullptr for a zero-length transfer
    bool silent = false;        // never completes; only a cancel ends it
};

}  // namespace

// The interface each endpoint of a device belongs to, from its configuration descriptor.
std::map<uint8_t, unsigned> EndpointInterfaces(const UsbBytes& descriptors) {
    std::map<uint8_t, unsigned> interfaces;
    // An endpoint listed before any interface descriptor maps to interface 0.
    unsigned current = 0;
    for (std::size_t at = 18; at + 2 <= descriptors.size() && descriptors[at] >= 2;
         at += descriptors[at]) {
        if (descriptors[at + 1] == 4 && at + 3 <= descriptors.size()) {
            current = descriptors[at + 2];
        } else if (descriptors[at + 1] == 5 && at + 3 <= descriptors.size()) {
            interfaces[descriptors[at + 2]] = current;
        }
    }
    return interfaces;
}

struct UsbTestbed::Impl {
    struct Node {
        // Guards every field below against the handler thread and the test thread running at once.
        std::mutex mutex;
        MockUsbDevice* device = nullptr;
        UsbNodeFaults faults;
        UsbNodeLog log;
        UMockdevIoctlBase* handler = nullptr;
        std::string devNode;
        std::map<uint8_t, unsigned> endpointInterfaces;
        // Set by Unplug and never cleared; from then on most requests answer ENODEV.
        bool gone = false;
        bool started = false;     // the fault of `faults` is in force
        bool cut = false;         // the short packet has been sent
        std::deque<Urb> pending;  // IN transfers the device has not answered
        std::deque<Urb> done;     // completed, in the order the host reaps them
        // The programs that have the node open, each held (referenced) until its connection
        // closes, so that a new one never takes over a gone one's address and transfers.
        std::vector<UMockdevIoctlClient*> clients;
        std::map<unsigned, UMockdevIoctlClient*> claims;  // interface -> the program holding it
    };

    UMockdevTestbed* testbed = nullptr;
    std::string root;
    // Keyed by the port name given to Plug; each Node's address is the user data of its signal
    // handlers.
    std::map<std::string, std::unique_ptr<Node>> nodes;

    // Sweeping first ensures a closed program's transfers and claims are gone before this request
    // is judged; FALSE leaves the request unhandled.
    static gboolean OnIoctl(UMockdevIoctlBase*, UMockdevIoctlClient* client, gpointer data) {
        Node& node = *static_cast<Node*>(data);
        std::lock_guard lock(node.mutex);
        Sweep(node);
        return HandleIoctl(node, client);
    }

    // A program opened the node; it is held until its connection is found closed.
    static void OnConnected(UMockdevIoctlBase*, UMockdevIoctlClient* client, gpointer data) {
        Node& node = *static_cast<Node*>(data);
        std::lock_guard lock(node.mutex);
        // The reference keeps the pointer valid, so it can still be compared and queried after the
        // program has closed the node.
        node.clients.push_back(static_cast<UMockdevIoctlClient*>(g_object_ref(client)));
    }

    // Forgets the programs whose connection closed, with their transfers and claims, as the
    // kernel does for a closed file. umockdev announces nothing (its client-vanished signal
    // never comes, nor a notification of "connected"), so this looks before every ioctl.
    static void Sweep(Node& node) {
        for (auto it = node.clients.begin(); it != node.clients.end();) {
            if (umockdev_ioctl_client_get_connected(*it)) {
                ++it;
                continue;
            }
            // Forget runs before the unref, while the pointer still refers to a live client
            // object.
            Forget(node, *it);
            g_object_unref(*it);
            it = node.clients.erase(it);
        }
    }

    static void Forget(Node& node, UMockdevIoctlClient* client) {
        // Both queues are searched; each dropped URB is counted and its references released.
        for (auto* list : {&node.pending, &node.done}) {
            for (auto it = list->begin(); it != list->end();) {
                if (it->client == client) {
                    ++node.log.dropped;
                    Release(*it);
                    it = list->erase(it);
                } else {
                    ++it;
                }
            }
        }
        // Frees every interface the closed program held, so another program can claim it.
        std::erase_if(node.claims, [client](const auto& claim) { return claim.second == client; });
    }

    // Another program holds the interface: EBUSY, as usbfs answers.
    static bool ClaimedElsewhere(Node& node, unsigned interface, UMockdevIoctlClient* client) {
        const auto claim = node.claims.find(interface);
        return claim != node.claims.end() && claim->second != client;
    }

    static void Release(Urb& urb) {
        if (urb.buffer != nullptr) {
            g_object_unref(urb.buffer);
        }
        g_object_unref(urb.block);
    }

    // The testbed's copy of the program's usbdevfs_urb; status and actual_length written here
    // reach the program when it reaps the URB.
    static usbdevfs_urb& Block(const Urb& urb) {
        return *reinterpret_cast<usbdevfs_urb*>(urb.block->data);
    }

    // The Urb is copied into `done` together with its references; status is 0 or a negative errno.
    static void Finish(Node& node, Urb urb, int status, int actual) {
        Block(urb).status = status;
        Block(urb).actual_length = actual;
        node.done.push_back(urb);
    }

    static gboolean HandleIoctl(Node& node, UMockdevIoctlClient* client) {
        const gulong request = umockdev_ioctl_client_get_request(client);
        UMockdevIoctlData* arg = umockdev_ioctl_client_get_arg(client);
        switch (request) {
            case USBDEVFS_GET_CAPABILITIES: {
                UMockdevIoctlData* caps =
                    umockdev_ioctl_data_resolve(arg, 0, sizeof(uint32_t), nullptr);
                if (caps == nullptr) {
                    // An argument that cannot be resolved leaves the request unhandled.
                    return FALSE;
                }
                const uint32_t value = USBDEVFS_CAP_ZERO_PACKET | USBDEVFS_CAP_BULK_CONTINUATION |
                                       USBDEVFS_CAP_NO_PACKET_SIZE_LIM |
                                       USBDEVFS_CAP_REAP_AFTER_DISCONNECT;
                std::memcpy(caps->data, &value, sizeof value);
                g_object_unref(caps);
                umockdev_ioctl_client_complete(client, 0, 0);
                return TRUE;
            }
            case USBDEVFS_CLAIMINTERFACE:
            case USBDEVFS_DISCONNECT_CLAIM: {
                if (node.gone) {
                    umockdev_ioctl_client_complete(client, -1, ENODEV);
                    return TRUE;
                }
                UMockdevIoctlData* which =
                    umockdev_ioctl_data_resolve(arg, 0, sizeof(unsigned), nullptr);
                unsigned interface = 0;
                // An unresolvable argument leaves interface 0.
                if (which != nullptr) {
                    std::memcpy(&interface, which->data, sizeof interface);
                    g_object_unref(which);
                }
                // The claimRefused fault refuses every claim; a program claiming an interface it
                // already holds succeeds again and is logged again.
                if (node.faults.claimRefused || ClaimedElsewhere(node, interface, client)) {
                    ++node.log.claimsRefused;
                    umockdev_ioctl_client_complete(client, -1, EBUSY);
                    return TRUE;
                }
                node.claims[interface] = client;
                node.log.claimed.push_back(interface);
                umockdev_ioctl_client_complete(client, 0, 0);
                return TRUE;
            }
            case USBDEVFS_RELEASEINTERFACE: {
                UMockdevIoctlData* which =
                    umockdev_ioctl_data_resolve(arg, 0, sizeof(unsigned), nullptr);
                unsigned interface = 0;
                if (which != nullptr) {
                    std::memcpy(&interface, which->data, sizeof interface);
                    g_object_unref(which);
                }
                // Releasing an interface another program holds leaves that claim in place but
                // still reports success.
                if (!ClaimedElsewhere(node, interface, client)) {
                    node.claims.erase(interface);
                }
                // After an unplug the release still drops the claim yet reports ENODEV.
                umockdev_ioctl_client_complete(client, node.gone ? -1 : 0, node.gone ? ENODEV : 0);
                return TRUE;
            }
            case USBDEVFS_GETDRIVER:
            case USBDEVFS_IOCTL:
                // No kernel driver is bound to any interface: nothing to detach.
                umockdev_ioctl_client_complete(client, -1, node.gone ? ENODEV : ENODATA);
                return TRUE;
            case USBDEVFS_SETINTERFACE:
            case USBDEVFS_SETCONFIGURATION:
            case USBDEVFS_CLEAR_HALT:
            case USBDEVFS_RESETEP:
            case USBDEVFS_RESET:
                // These succeed without changing any emulated state.
                umockdev_ioctl_client_complete(client, node.gone ? -1 : 0, node.gone ? ENODEV : 0);
                return TRUE;
            case USBDEVFS_SUBMITURB:
                return Submit(node, client, arg);
            case USBDEVFS_REAPURB:
            case USBDEVFS_REAPURBNDELAY:
                return Reap(node, client, arg);
            case USBDEVFS_DISCARDURB:
                return Discard(node, client, arg);
            default:
                // Unemulated requests are reported on standard error and left unhandled.
                std::fprintf(stderr, "usb testbed: ioctl 0x%lx on %s not emulated\n", request,
                             node.devNode.c_str());
                return FALSE;
        }
    }

    static gboolean Submit(Node& node, UMockdevIoctlClient* client, UMockdevIoctlData* arg) {
        Urb urb{client, umockdev_ioctl_data_resolve(arg, 0, sizeof(usbdevfs_urb), nullptr),
                nullptr};
        if (urb.block == nullptr) {
            return FALSE;
        }
        usbdevfs_urb& block = Block(urb);
        if (block.buffer_length > 0) {
            // The data buffer is resolved through the block's buffer field with buffer_length
            // bytes, so writes to it reach the program's own buffer.
            urb.buffer =
                umockdev_ioctl_data_resolve(urb.block, offsetof(usbdevfs_urb, buffer),
                                            static_cast<gsize>(block.buffer_length), nullptr);
            if (urb.buffer == nullptr) {
                g_object_unref(urb.block);
                return FALSE;
            }
        }
        // Only control and bulk URBs are served; any other type fails with EINVAL below.
        const bool bulk = block.type == USBDEVFS_URB_TYPE_BULK;
        if (bulk && !node.gone) {
            // A transfer on an interface claims it, as usbfs does; one claimed by another
            // program is refused.
            const auto owner = node.endpointInterfaces.find(block.endpoint);
            if (owner != node.endpointInterfaces.end()) {
                if (ClaimedElsewhere(node, owner->second, client)) {
                    Release(urb);
                    umockdev_ioctl_client_complete(client, -1, EBUSY);
                    return TRUE;
                }
                node.claims[owner->second] = client;
            }
            if (node.faults.beforeBulk) {
                // Called under the node mutex, before the transfer is counted or any fault is
                // checked.
                node.faults.beforeBulk();
            }
            ++node.log.bulkTransfers;
            // The fault starts at the first bulk transfer where `when` is unset or returns true,
            // and stays on after that; if `when` first returns true on the third transfer,
            // bulkTransfers is 3 at the first affected one.
            if (!node.started && node.faults.fault != UsbNodeFault::kNone &&
                (!node.faults.when || node.faults.when())) {
                node.started = true;
            }
            if (node.started && node.faults.fault == UsbNodeFault::kUnplug) {
                // The unplug happens inside this submission, so this URB then fails with ENODEV
                // just below.
                Unplug(node);
            }
        }
        if (node.gone || (block.type != USBDEVFS_URB_TYPE_CONTROL && !bulk)) {
            const int error = node.gone ? ENODEV : EINVAL;
            Release(urb);
            umockdev_ioctl_client_complete(client, -1, error);
            return TRUE;
        }
        uint8_t* data = urb.buffer != nullptr ? urb.buffer->data : nullptr;
        const auto length = static_cast<uint32_t>(block.buffer_length);
        if (!bulk) {
            Control(node, urb, data, length);
        } else if ((block.endpoint & 0x80) == 0) {
            if (length == 0) {
                ++node.log.zeroLengthOut;
            }
            const bool taken = node.device->BulkOut(block.endpoint, UsbBytes(data, data + length));
            Finish(node, urb, taken ? 0 : -EPIPE, taken ? static_cast<int>(length) : 0);
        } else {
            // Under the time-out fault an IN transfer never completes, and since Answer stops at a
            // silent URB, later IN transfers queue behind it.
            urb.silent = node.started && node.faults.fault == UsbNodeFault::kTimeOut;
            node.pending.push_back(urb);
            Answer(node);
        }
        // Submission itself succeeds; the transfer's result is read when the URB is reaped.
        umockdev_ioctl_client_complete(client, 0, 0);
        return TRUE;
    }

    static void Control(Node& node, Urb& urb, uint8_t* data, uint32_t length) {
        // A control buffer starts with the 8-byte setup packet, followed by the data stage;
        // shorter buffers stall.
        if (length < 8) {
            Finish(node, urb, -EPIPE, 0);
            return;
        }
        const UsbSetup setup{data[0], data[1], Le16(data + 2), Le16(data + 4), Le16(data + 6)};
        node.log.controls.push_back(setup);
        // The data stage is wLength bounded by the space after the setup packet: wLength 255 with
        // a buffer of 8 + 18 bytes gives 18.
        const uint32_t stage = std::min<uint32_t>(setup.length, length - 8);
        std::optional<UsbBytes> answer;
        const UsbBytes descriptors = node.device->Descriptors();
        // Standard GET_DESCRIPTOR for the device (type 1) answers its first 18 bytes, and for the
        // configuration (type 2) the rest; every other request, string descriptors included, goes
        // to the device's Control.
        const bool standardDescriptor = setup.requestType == 0x80 && setup.request == 6;
        if (standardDescriptor && setup.value >> 8 == 1 && descriptors.size() >= 18) {
            answer = UsbBytes(descriptors.begin(), descriptors.begin() + 18);
        } else if (standardDescriptor && setup.value >> 8 == 2 && descriptors.size() > 18) {
            answer = UsbBytes(descriptors.begin() + 18, descriptors.end());
        } else {
            answer = node.device->Control(setup, UsbBytes(data + 8, data + 8 + stage));
        }
        if (!answer) {
            Finish(node, urb, -EPIPE, 0);
            return;
        }
        // For a host-to-device request any answer's contents are ignored and the whole stage
        // counts as sent.
        if ((setup.requestType & 0x80) == 0) {
            Finish(node, urb, 0, static_cast<int>(stage));
            return;
        }
        // For device-to-host the answer is cut to the stage: a 9-byte answer with a stage of 255
        // returns 9 bytes.
        const auto n = std::min<uint32_t>(stage, static_cast<uint32_t>(answer->size()));
        std::copy_n(answer->begin(), n, data + 8);
        Finish(node, urb, 0, static_cast<int>(n));
    }

    // Gives the device another chance at the IN transfers it has not answered, oldest first.
    static void Answer(Node& node) {
        // Stops at a silent URB or when the device has nothing yet, leaving that URB and those
        // behind it pending for a later call.
        while (!node.pending.empty() && !node.pending.front().silent) {
            Urb& urb = node.pending.front();
            const usbdevfs_urb& block = Block(urb);
            std::optional<UsbBytes> packets =
                node.device->BulkIn(block.endpoint, static_cast<uint32_t>(block.buffer_length));
            if (!packets) {
                return;
            }
            // The device may offer more than the buffer holds; the excess is not delivered.
            size_t n = std::min(packets->size(), static_cast<size_t>(block.buffer_length));
            // Happens at most once per node and only for more than 2 bytes.
            if (node.started && node.faults.fault == UsbNodeFault::kShortPacket && !node.cut &&
                n > 2) {
                node.cut = true;
                // The transfer ends at a short packet halfway; the rest never comes.
                n /= 2;
                // If the half is a whole number of 512-byte packets, one byte less makes the last
                // packet short: 2048 bytes give 1023, while 100 give 50.
                if (n % 512 == 0) {
                    --n;
                }
                node.device->DropPending();
            }
            // A zero-length transfer has no buffer, so nothing is copied.
            if (n > 0) {
                std::copy_n(packets->begin(), n, urb.buffer->data);
            }
            Finish(node, urb, 0, static_cast<int>(n));
            node.pending.pop_front();
        }
    }

    // Pulled out: every transfer in flight ends with ESHUTDOWN, every later call with ENODEV.
    static void Unplug(Node& node) {
        // URBs already in `done` stay there, so programs can still reap them after the unplug.
        node.gone = true;
        while (!node.pending.empty()) {
            Finish(node, node.pending.front(), -ESHUTDOWN, 0);
            node.pending.pop_front();
        }
    }

    static gboolean Reap(Node& node, UMockdevIoctlClient* client, UMockdevIoctlData* arg) {
        // Answering first lets data the device gained since the last submission reach waiting
        // transfers before the search.
        Answer(node);
        // Only the calling program's URBs, oldest completed first.
        const auto it = std::find_if(node.done.begin(), node.done.end(),
                                     [client](const Urb& urb) { return urb.client == client; });
        if (it == node.done.end()) {
            // With nothing to reap the answer is EAGAIN while the device is present and ENODEV
            // once it is gone.
            umockdev_ioctl_client_complete(client, -1, node.gone ? ENODEV : EAGAIN);
            return TRUE;
        }
        Urb urb = *it;
        node.done.erase(it);
        UMockdevIoctlData* where = umockdev_ioctl_data_resolve(arg, 0, sizeof(void*), nullptr);
        if (where == nullptr) {
            Release(urb);
            return FALSE;
        }
        // Points the reap result at the block, so the program receives its own URB with status and
        // length filled in.
        umockdev_ioctl_data_set_ptr(where, 0, urb.block);
        umockdev_ioctl_client_complete(client, 0, 0);
        g_object_unref(where);
        Release(urb);
        return TRUE;
    }

    static gboolean Discard(Node& node, UMockdevIoctlClient* client, UMockdevIoctlData* arg) {
        gulong address = 0;
        // The argument carries the URB's address as the program knows it, compared with each
        // block's client address.
        std::memcpy(&address, arg->data, std::min<size_t>(sizeof address, arg->data_len));
        const auto it = std::find_if(node.pending.begin(), node.pending.end(), [&](const Urb& urb) {
            return urb.client == client && urb.block->client_addr == address;
        });
        // Only this program's unanswered IN transfers can be discarded; completed URBs or another
        // program's give EINVAL.
        if (it == node.pending.end()) {
            umockdev_ioctl_client_complete(client, -1, EINVAL);
            return TRUE;
        }
        ++node.log.discarded;
        // The discarded URB completes with -ENOENT and must still be reaped.
        Finish(node, *it, -ENOENT, 0);
        node.pending.erase(it);
        umockdev_ioctl_client_complete(client, 0, 0);
        return TRUE;
    }

    void Add(const std::string& record) {
        GError* error = nullptr;
        // Throws with umockdev's own message when the record is rejected.
        if (!umockdev_testbed_add_from_string(testbed, record.c_str(), &error)) {
            const std::string reason = error != nullptr ? error->message : "unknown";
            g_clear_error(&error);
            throw std::runtime_error("usb testbed: cannot add a device: " + reason);
        }
    }
};

namespace {
constexpr const char* kRootHub = "/devices/pci0000:00/0000:00:14.0/usb1";
}

// Fails early when the preload library cannot be read, since a program run without it would not
// see the testbed. The root hub takes address 1 and the hub on its port 4 address 2, so plugged
// devices need other addresses.
UsbTestbed::UsbTestbed() : m_impl(std::make_unique<Impl>()) {
    if (access(BRIVEL_UMOCKDEV_PRELOAD, R_OK) != 0) {
        throw std::runtime_error(std::string("usb testbed: umockdev's preload library ") +
                                 BRIVEL_UMOCKDEV_PRELOAD + " is missing (Debian package umockdev)");
    }
    m_impl->testbed = umockdev_testbed_new();
    if (m_impl->testbed == nullptr) {
        throw std::runtime_error("usb testbed: umockdev could not make its testbed");
    }
    try {
        gchar* root = umockdev_testbed_get_root_dir(m_impl->testbed);
        m_impl->root = root != nullptr ? root : "";
        g_free(root);
        if (m_impl->root.empty()) {
            throw std::runtime_error("usb testbed: umockdev's testbed has no folder");
        }
        m_impl->Add(DeviceRecord(kRootHub, 1, HubDescriptors()));
        m_impl->Add(DeviceRecord(std::string(kRootHub) + "/1-4", 2, HubDescriptors()));
    } catch (...) {
        // The testbed removes its folder when it goes.
        g_object_unref(m_impl->testbed);
        throw;
    }
}

UsbTestbed::~UsbTestbed() {
    for (auto& [port, node] : m_impl->nodes) {
        // Detaching every handler first stops new requests from reaching the nodes before their
        // state is freed.
        umockdev_testbed_detach_ioctl(m_impl->testbed, node->devNode.c_str(), nullptr);
    }
    // The testbed's worker thread, which runs the handlers, has ended with it.
    g_object_unref(m_impl->testbed);
    for (auto& [port, node] : m_impl->nodes) {
        // Clearing the flag is what allows each device to be destroyed after the testbed.
        node->device->m_plugged = false;
        for (auto* list : {&node->pending, &node->done}) {
            for (Urb& urb : *list) {
                Impl::Release(urb);
            }
        }
        for (UMockdevIoctlClient* client : node->clients) {
            g_object_unref(client);
        }
        // Drops the reference taken when Plug created the handler.
        g_object_unref(node->handler);
    }
}

void UsbTestbed::Plug(const std::string& port, int address, MockUsbDevice& device,
                      UsbNodeFaults faults) {
    // The handler is attached before the udev record is added, so the node already answers ioctls
    // when the device becomes visible.
    auto node = std::make_unique<Impl::Node>();
    node->device = &device;
    node->faults = faults;
    node->devNode = "/dev/" + NodeName(address);
    node->handler = umockdev_ioctl_base_new();
    node->endpointInterfaces = EndpointInterfaces(device.Descriptors());
    g_signal_connect_after(node->handler, "handle-ioctl", G_CALLBACK(Impl::OnIoctl), node.get());
    g_signal_connect(node->handler, "client-connected", G_CALLBACK(Impl::OnConnected), node.get());
    GError* error = nullptr;
    if (!umockdev_testbed_attach_ioctl(m_impl->testbed, node->devNode.c_str(), node->handler,
                                       &error)) {
        const std::string reason = error != nullptr ? error->message : "unknown";
        g_clear_error(&error);
        // On failure the node is discarded and the device stays unplugged.
        g_object_unref(node->handler);
        throw std::runtime_error("usb testbed: cannot attach to " + node->devNode + ": " + reason);
    }
    // The hub on port 4 carries the devices named "1-4.N".
    const std::string parent =
        port.starts_with("1-4.") ? std::string(kRootHub) + "/1-4" : std::string(kRootHub);
    Impl::Node& added = *node;
    m_impl->nodes[port] = std::move(node);
    device.m_plugged = true;
    m_impl->Add(DeviceRecord(parent + "/" + port, address, added.device->Descriptors(),
                             added.device->Attributes()));
}

// Removes every permission from the node's file inside the testbed folder, so opening it fails
// without root's file-override rights.
void UsbTestbed::DenyAccess(const std::string& port) {
    const std::string path = m_impl->root + m_impl->nodes.at(port)->devNode;
    if (chmod(path.c_str(), 0) != 0) {
        throw std::runtime_error("usb testbed: cannot take the rights of " + path);
    }
}

// The action runs under the node mutex, so it never overlaps a request being handled for that
// device.
void UsbTestbed::WithDevice(const std::string& port, const std::function<void()>& action) {
    Impl::Node& node = *m_impl->nodes.at(port);
    std::lock_guard lock(node.mutex);
    action();
}

// Sweeping first means `connected` counts only programs whose connection is still open.
UsbNodeLog UsbTestbed::Log(const std::string& port) const {
    Impl::Node& node = *m_impl->nodes.at(port);
    std::lock_guard lock(node.mutex);
    Impl::Sweep(node);
    UsbNodeLog log = node.log;
    log.connected = node.clients.size();
    return log;
}

std::string UsbTestbed::RootDir() const {
    return m_impl->root;
}

// Any LD_PRELOAD or UMOCKDEV_DIR inherited from this process is replaced, not merged. With no
// sanitizer runtime, LD_PRELOAD names only the umockdev preload library.
std::vector<std::string> UsbTestbed::ChildEnvironment() const {
    std::vector<std::string> environment;
    for (char** at = environ; *at != nullptr; ++at) {
        const std::string entry = *at;
        if (!entry.starts_with("LD_PRELOAD=") && !entry.starts_with("UMOCKDEV_DIR=")) {
            environment.push_back(entry);
        }
    }
    // A sanitizer runtime must be the first library of an instrumented program; the preload
    // comes right after it, ahead of libusb.
    std::string preload = BRIVEL_SANITIZER_RUNTIME;
    if (!preload.empty()) {
        preload += ':';
    }
    environment.push_back("LD_PRELOAD=" + preload + BRIVEL_UMOCKDEV_PRELOAD);
    environment.push_back("UMOCKDEV_DIR=" + m_impl->root);
    return environment;
}

// Multi-byte fields are little-endian; a hub (class 9) gets protocol 1; the maximum packet size
// for endpoint 0 is 64; the manufacturer, product and serial strings are at indexes 1, 2 and 3.
UsbBytes DeviceDescriptor(uint16_t vendor, uint16_t product, uint16_t bcdDevice,
                          uint8_t deviceClass, uint8_t numConfigurations) {
    return {18,
            1,
            0x00,
            0x02,  // bcdUSB 2.00
            deviceClass,
            0,
            deviceClass == 9 ? uint8_t{1} : uint8_t{0},
            64,
            static_cast<uint8_t>(vendor),
            static_cast<uint8_t>(vendor >> 8),
            static_cast<uint8_t>(product),
            static_cast<uint8_t>(product >> 8),
            static_cast<uint8_t>(bcdDevice),
            static_cast<uint8_t>(bcdDevice >> 8),
            1,
            2,
            3,
            numConfigurations};
}

// Each char becomes one UTF-16LE unit with a zero high byte, so "ab" gives {6, 3, 'a', 0, 'b', 0}.
UsbBytes StringDescriptor(const std::string& text) {
    UsbBytes bytes = {static_cast<uint8_t>(2 + 2 * text.size()), 3};
    for (char c : text) {
        bytes.push_back(static_cast<uint8_t>(c));
        bytes.push_back(0);
    }
    return bytes;
}

}  // namespace brivel::testing
