// Internet Connection Sharing for the hotspot: the policy test, the sharing
// manager's connections and the search for the adapter that reaches the
// Internet.
#pragma once

#include <winsock2.h>
#include <windows.h>
#include <netcon.h>

#include <ovel/unique_handle.h>

#include <memory>
#include <string>
#include <vector>

namespace hotspot {

[[nodiscard]] bool IsIcsAllowedByPolicy() noexcept;

// A copy of a connection's NETCON_PROPERTIES with its own texts.
class NetProperty {
public:
    explicit NetProperty(const NETCON_PROPERTIES& props);
    virtual ~NetProperty();
    NetProperty(const NetProperty&) = delete;
    NetProperty& operator=(const NetProperty&) = delete;

    const GUID& guid() const noexcept { return props_.guidId; }
    NETCON_MEDIATYPE media_type() const noexcept { return props_.MediaType; }
    // Frees a record the connection returned (netshell.dll's
    // NcFreeNetconProperties), when the binding is there.
    static void Free(NETCON_PROPERTIES* props) noexcept;

private:
    NETCON_PROPERTIES props_{};
    std::wstring name_;
    std::wstring device_name_;
};

class IcsConnection {
public:
    IcsConnection() = default;
    virtual ~IcsConnection();
    IcsConnection(const IcsConnection&) = delete;
    IcsConnection& operator=(const IcsConnection&) = delete;

    HRESULT Initialize(INetSharingManager* manager, INetConnection* connection) noexcept;
    HRESULT Refresh() noexcept;
    HRESULT DisableSharing() noexcept;
    HRESULT EnableSharing(SHARINGCONNECTIONTYPE type) noexcept;
    [[nodiscard]] bool HasGuid(const GUID& guid) const noexcept;

    bool sharing_enabled() const noexcept { return sharing_enabled_; }
    bool is_private() const noexcept { return private_; }
    bool valid() const noexcept { return valid_; }

private:
    bool sharing_enabled_ = false;
    bool private_ = false;
    bool valid_ = false;
    std::unique_ptr<NetProperty> properties_;
    INetSharingConfiguration* configuration_ = nullptr;
};

class IcsManager {
public:
    IcsManager() = default;
    virtual ~IcsManager();
    IcsManager(const IcsManager&) = delete;
    IcsManager& operator=(const IcsManager&) = delete;

    [[nodiscard]] HRESULT Initialize() noexcept;
    void Clear() noexcept;
    void ReleaseManager() noexcept;
    [[nodiscard]] HRESULT EnableSharing(const GUID& public_guid, const GUID& private_guid) noexcept;

    const std::vector<std::unique_ptr<IcsConnection>>& connections() const noexcept { return connections_; }

private:
    IcsConnection* FindValid(const GUID& guid) const noexcept;

    INetSharingManager* manager_ = nullptr;
    std::vector<std::unique_ptr<IcsConnection>> connections_;
};

// One candidate of the Internet adapter search.
class InternetFinder {
public:
    explicit InternetFinder(DWORD address);
    virtual ~InternetFinder();
    InternetFinder(const InternetFinder&) = delete;
    InternetFinder& operator=(const InternetFinder&) = delete;

    DWORD address() const noexcept { return address_; }
    GUID guid{};
    HANDLE found_event() const noexcept { return event_.get(); }
    // The worker: sets the event when the adapter reaches the Internet.
    void Run() noexcept;

private:
    DWORD address_;
    ovel::UniqueHandle event_;
};

using Candidates = std::vector<std::shared_ptr<InternetFinder>>;

// Every IPv4 address but 0.0.0.0 and 127.x.x.x, in table order, each with the
// GUID of the adapter whose first unicast address it is.
[[nodiscard]] Candidates CollectIpv4Candidates();
void FillCandidateIdentities(Candidates& candidates);
// The parallel search; the GUID is replaced only when an adapter is found.
[[nodiscard]] bool FindInternetAdapter(GUID& adapter);

[[nodiscard]] bool IsZeroGuid(const GUID& guid) noexcept;

}  // namespace hotspot
