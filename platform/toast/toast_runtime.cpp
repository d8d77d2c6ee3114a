// Toast notifications of the simulated notebook (component "Toasts"):
//
//   Shown          lines, one per toast shown: "<application id>: <text>",
//                  the text of the document's "text" elements (CR LF kept)
//   Fail.<method>  DWORD, non-zero: that call fails with this HRESULT.
//                  Methods: ManagerFactory, NotificationFactory,
//                  GetTemplateContent, GetElementsByTagName, CreateTextNode,
//                  AppendChild, CreateToastNotifierWithId,
//                  CreateToastNotification, Show
//   NoTextElement  1: the template has no "text" element
//   Templates      lines, the template type of each GetTemplateContent
#include <ovel/toast/toast_interfaces.h>

#include <simnb/state.h>

#include <activation.h>
#include <windows.h>

#include <atomic>
#include <string>
#include <vector>

using namespace ovel::toast;

namespace {

constexpr wchar_t kToasts[] = L"Toasts";
// {AF86E2E0-B12D-4C6A-9C5A-D7AA65101E90}, {00000035-0000-0000-C000-000000000046}
constexpr IID kIInspectable = {0xaf86e2e0, 0xb12d, 0x4c6a, {0x9c, 0x5a, 0xd7, 0xaa, 0x65, 0x10, 0x1e, 0x90}};
constexpr IID kIActivationFactory = {0x00000035, 0x0000, 0x0000, {0xc0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
// Counts live Object instances for DllCanUnloadNow. A TextNode adds two, because the Element it
// holds is an Object as well, while the Activation part of a factory is not counted separately.
std::atomic<long> g_objects{0};

// An absent value reads as 0, which is S_OK, so the method goes on as normal. Callers test for
// non-zero rather than with FAILED, so a stored success code such as 1 (S_FALSE) ends the call
// early too. With "Fail.Show" set to 0x80004005, Show returns E_FAIL before it records a line.
HRESULT Injected(const wchar_t* method) {
    return static_cast<HRESULT>(simnb::GetDword(kToasts, std::wstring(L"Fail.") + method, 0));
}

std::wstring Text(HSTRING s) {
    // The length comes from the HSTRING itself, so embedded null characters survive the copy. A
    // null HSTRING is the Windows Runtime's empty string and gives an empty result.
    UINT32 length = 0;
    const wchar_t* raw = ::WindowsGetStringRawBuffer(s, &length);
    return std::wstring(raw ? raw : L"", length);
}

// Reference counting and IInspectable for one object implementing the
// interfaces Is...; QueryInterface answers the IIDs given by Iids().
template <typename Primary>
class Object : public Primary {
public:
    Object() { ++g_objects; }
    // Virtual because Release deletes through Object, and the derived destructors must run to give
    // up the references they hold.
    virtual ~Object() { --g_objects; }

    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
    ULONG STDMETHODCALLTYPE Release() override {
        // The new count is kept in a local because refs_ no longer exists once the object has
        // deleted itself.
        const ULONG left = --refs_;
        if (left == 0) delete this;
        return left;
    }
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (!out) return E_POINTER;
        *out = Cast(iid);
        if (!*out) return E_NOINTERFACE;
        // The reference is taken through the pointer Cast chose, not on this object, so the count
        // that goes up is the one the caller's Release will bring down. For a TextNode asked for
        // IXmlNode that is the inner Element. The cast from void* needs Cast to return the exact
        // address of an interface derived from IUnknown.
        static_cast<IUnknown*>(*out)->AddRef();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetIids(ULONG* count, IID** iids) override {
        *count = 0;
        *iids = nullptr;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetRuntimeClassName(HSTRING* name) override {
        *name = nullptr;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTrustLevel(TrustLevel* level) override {
        *level = BaseTrust;
        return S_OK;
    }

protected:
    // Gives a borrowed pointer, or null for an unknown IID; QueryInterface adds the reference.
    // Overrides test their own IIDs first and then fall back to this one. IUnknown and
    // IInspectable yield the same address, which keeps the COM identity of the object stable.
    virtual void* Cast(REFIID iid) {
        if (iid == IID_IUnknown || iid == kIInspectable) return static_cast<Primary*>(this);
        return nullptr;
    }

private:
    // Starts at 1, so the result of new already carries the caller's reference and the Create
    // methods hand it out without another AddRef.
    std::atomic<ULONG> refs_{1};
};

// A node of the template that holds text: an element or a text node.
class Element : public Object<IXmlNode> {
public:
    explicit Element(std::wstring tag) : tag_(std::move(tag)) {}
    const std::wstring& Tag() const { return tag_; }
    const std::wstring& Content() const { return content_; }
    // Text accumulates: adding "a" and then "b" leaves "ab", with no separator and no record of
    // the separate pieces.
    void Add(const std::wstring& text) { content_ += text; }

// The whole signature, parentheses included, is one macro argument: commas inside the inner
// parentheses do not split it. The generated methods leave their output parameters untouched, so a
// caller must look at the HRESULT first.
#define OVEL_NOT_IMPLEMENTED(signature) \
    HRESULT STDMETHODCALLTYPE signature override { return E_NOTIMPL; }
    OVEL_NOT_IMPLEMENTED(get_NodeValue(IInspectable**))
    OVEL_NOT_IMPLEMENTED(put_NodeValue(IInspectable*))
    OVEL_NOT_IMPLEMENTED(get_NodeType(int*))
    OVEL_NOT_IMPLEMENTED(get_NodeName(HSTRING*))
    OVEL_NOT_IMPLEMENTED(get_ParentNode(IXmlNode**))
    OVEL_NOT_IMPLEMENTED(get_ChildNodes(IXmlNodeList**))
    OVEL_NOT_IMPLEMENTED(get_FirstChild(IXmlNode**))
    OVEL_NOT_IMPLEMENTED(get_LastChild(IXmlNode**))
    OVEL_NOT_IMPLEMENTED(get_PreviousSibling(IXmlNode**))
    OVEL_NOT_IMPLEMENTED(get_NextSibling(IXmlNode**))
    OVEL_NOT_IMPLEMENTED(get_Attributes(void**))
    OVEL_NOT_IMPLEMENTED(HasChildNodes(boolean*))
    OVEL_NOT_IMPLEMENTED(get_OwnerDocument(IXmlDocument**))
    OVEL_NOT_IMPLEMENTED(InsertBefore(IXmlNode*, IXmlNode*, IXmlNode**))
    OVEL_NOT_IMPLEMENTED(ReplaceChild(IXmlNode*, IXmlNode*, IXmlNode**))
    OVEL_NOT_IMPLEMENTED(RemoveChild(IXmlNode*, IXmlNode**))
    OVEL_NOT_IMPLEMENTED(CloneNode(boolean, IXmlNode**))
    OVEL_NOT_IMPLEMENTED(get_NamespaceUri(IInspectable**))
    OVEL_NOT_IMPLEMENTED(get_LocalName(IInspectable**))
    OVEL_NOT_IMPLEMENTED(get_Prefix(IInspectable**))
    OVEL_NOT_IMPLEMENTED(put_Prefix(IInspectable*))
    OVEL_NOT_IMPLEMENTED(Normalize())

    HRESULT STDMETHODCALLTYPE AppendChild(IXmlNode* child, IXmlNode** appended) override;

protected:
    void* Cast(REFIID iid) override {
        if (iid == IID_IXmlNode) return static_cast<IXmlNode*>(this);
        return Object<IXmlNode>::Cast(iid);
    }

private:
    std::wstring tag_;
    std::wstring content_;
};

// A text node: IXmlText first, IXmlNode through QueryInterface.
class TextNode : public Object<IXmlText> {
public:
    // The text lives in an inner Element, so that AppendChild can treat an element and a text node
    // alike. The initial reference of that Element belongs to this object and is released in the
    // destructor.
    explicit TextNode(std::wstring data) : node_(new Element(L"#text")) { node_->Add(data); }
    ~TextNode() override { node_->Release(); }
    Element* Node() const { return node_; }

    HRESULT STDMETHODCALLTYPE SplitText(UINT32, IXmlText**) override { return E_NOTIMPL; }

protected:
    // The IXmlNode handed out has the Element's own reference count, so it stays valid after the
    // TextNode itself has been released.
    void* Cast(REFIID iid) override {
        // The node view shares the text (a tear-off that the caller owns).
        if (iid == IID_IXmlNode) return static_cast<IXmlNode*>(node_);
        return Object<IXmlText>::Cast(iid);
    }

private:
    Element* node_;
};

// Appending copies the child's present text into this element instead of linking the nodes. The
// child is not kept, and text added to it later does not show up here. Appending a text node
// "Hello" to an empty "text" element makes that element's content "Hello".
HRESULT Element::AppendChild(IXmlNode* child, IXmlNode** appended) {
    if (appended) *appended = nullptr;
    if (const HRESULT failure = Injected(L"AppendChild")) return failure;
    if (!child) return E_INVALIDARG;
    // Only nodes of this library are appended.
    Add(static_cast<Element*>(child)->Content());
    // The optional result is the child itself with a reference of its own, which the caller must
    // release besides the one it already holds.
    if (appended) {
        child->AddRef();
        *appended = child;
    }
    return S_OK;
}

class NodeList : public Object<IXmlNodeList> {
public:
    // The list takes a reference to each node, so its elements stay valid even if the Document is
    // released first.
    explicit NodeList(std::vector<Element*> nodes) : nodes_(std::move(nodes)) {
        for (Element* node : nodes_) node->AddRef();
    }
    ~NodeList() override {
        for (Element* node : nodes_) node->Release();
    }
    HRESULT STDMETHODCALLTYPE get_Length(UINT32* length) override {
        *length = static_cast<UINT32>(nodes_.size());
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Item(UINT32 index, IXmlNode** node) override {
        *node = nullptr;
        if (index >= nodes_.size()) return S_OK;  // null past the end, as the DOM does
        nodes_[index]->AddRef();
        *node = nodes_[index];
        return S_OK;
    }

private:
    std::vector<Element*> nodes_;
};

class Document : public Object<IXmlDocument> {
public:
    Document() {
        // The elements form a flat list without parent links, which is enough because they are
        // looked up by tag alone. The initial reference from new belongs to elements_ and is
        // released in the destructor.
        for (const wchar_t* tag : {L"toast", L"visual", L"binding"}) elements_.push_back(new Element(tag));
        // Read once, at construction: changing the setting later does not affect a document that
        // already exists. Without the element, a search for "text" gives an empty list and Text
        // gives an empty string.
        if (simnb::GetDword(kToasts, L"NoTextElement", 0) != 1) elements_.push_back(new Element(L"text"));
    }
    ~Document() override {
        for (Element* element : elements_) element->Release();
    }

    // Joins the "text" elements in list order without a separator; Show uses this for its line.
    // The name hides the free function Text inside this class, which is why the methods below
    // write ::Text.
    std::wstring Text() const {
        std::wstring text;
        for (Element* element : elements_)
            if (element->Tag() == L"text") text += element->Content();
        return text;
    }

    OVEL_NOT_IMPLEMENTED(get_Doctype(void**))
    OVEL_NOT_IMPLEMENTED(get_Implementation(void**))
    OVEL_NOT_IMPLEMENTED(get_DocumentElement(void**))
    OVEL_NOT_IMPLEMENTED(CreateElement(HSTRING, void**))
    OVEL_NOT_IMPLEMENTED(CreateDocumentFragment(void**))
    OVEL_NOT_IMPLEMENTED(CreateComment(HSTRING, void**))
    OVEL_NOT_IMPLEMENTED(CreateProcessingInstruction(HSTRING, HSTRING, void**))
    OVEL_NOT_IMPLEMENTED(CreateAttribute(HSTRING, void**))
    OVEL_NOT_IMPLEMENTED(CreateEntityReference(HSTRING, void**))
    OVEL_NOT_IMPLEMENTED(CreateCDataSection(HSTRING, void**))
    OVEL_NOT_IMPLEMENTED(get_DocumentUri(HSTRING*))
    OVEL_NOT_IMPLEMENTED(CreateAttributeNS(IInspectable*, HSTRING, void**))
    OVEL_NOT_IMPLEMENTED(CreateElementNS(IInspectable*, HSTRING, void**))
    OVEL_NOT_IMPLEMENTED(GetElementById(HSTRING, void**))
    OVEL_NOT_IMPLEMENTED(ImportNode(IXmlNode*, boolean, IXmlNode**))

    HRESULT STDMETHODCALLTYPE CreateTextNode(HSTRING data, IXmlText** text) override {
        *text = nullptr;
        if (const HRESULT failure = Injected(L"CreateTextNode")) return failure;
        *text = new TextNode(::Text(data));
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE GetElementsByTagName(HSTRING tag, IXmlNodeList** elements) override {
        *elements = nullptr;
        if (const HRESULT failure = Injected(L"GetElementsByTagName")) return failure;
        // Tags are compared exactly, case included. No match is not an error: the caller gets S_OK
        // and a list of length 0, whose Item(0) is null.
        std::vector<Element*> found;
        for (Element* element : elements_)
            if (element->Tag() == ::Text(tag)) found.push_back(element);
        *elements = new NodeList(std::move(found));
        return S_OK;
    }

private:
    std::vector<Element*> elements_;
};

class Notification : public Object<IToastNotification> {
public:
    // Holds the document itself, not a copy of its text, so text appended after this point but
    // before Show still appears in the toast.
    explicit Notification(Document* content) : content_(content) { content_->AddRef(); }
    ~Notification() override { content_->Release(); }
    const Document& Content() const { return *content_; }

    HRESULT STDMETHODCALLTYPE get_Content(IXmlDocument** content) override {
        content_->AddRef();
        *content = content_;
        return S_OK;
    }
    OVEL_NOT_IMPLEMENTED(put_ExpirationTime(void*))
    OVEL_NOT_IMPLEMENTED(get_ExpirationTime(void**))
    OVEL_NOT_IMPLEMENTED(add_Dismissed(void*, EventRegistrationToken*))
    OVEL_NOT_IMPLEMENTED(remove_Dismissed(EventRegistrationToken))
    OVEL_NOT_IMPLEMENTED(add_Activated(void*, EventRegistrationToken*))
    OVEL_NOT_IMPLEMENTED(remove_Activated(EventRegistrationToken))
    OVEL_NOT_IMPLEMENTED(add_Failed(void*, EventRegistrationToken*))
    OVEL_NOT_IMPLEMENTED(remove_Failed(EventRegistrationToken))

private:
    Document* content_;
};

class Notifier : public Object<IToastNotifier> {
public:
    explicit Notifier(std::wstring applicationId) : applicationId_(std::move(applicationId)) {}

    HRESULT STDMETHODCALLTYPE Show(IToastNotification* notification) override {
        // The injected failure comes before the null check, so it wins when both apply. Neither
        // path writes a line.
        if (const HRESULT failure = Injected(L"Show")) return failure;
        if (!notification) return E_INVALIDARG;
        // The downcast requires a notification created by NotificationFactory, as an object of
        // another class would be read with the wrong layout.
        const auto* toast = static_cast<Notification*>(notification);
        // For the application id "App" and the text "Hi" the line is "App: Hi"; with no text it is
        // "App: ".
        simnb::AppendLine(kToasts, L"Shown", applicationId_ + L": " + toast->Content().Text());
        return S_OK;
    }
    OVEL_NOT_IMPLEMENTED(Hide(IToastNotification*))
    OVEL_NOT_IMPLEMENTED(get_Setting(int*))
    OVEL_NOT_IMPLEMENTED(AddToSchedule(void*))
    OVEL_NOT_IMPLEMENTED(RemoveFromSchedule(void*))
    OVEL_NOT_IMPLEMENTED(GetScheduledToastNotifications(void**))

private:
    std::wstring applicationId_;
};

// An activation factory that also serves the class's static or factory
// interface.
template <typename Statics>
class Factory : public Object<Statics> {
public:
    explicit Factory(REFIID staticsIid) : staticsIid_(staticsIid), activation_(this) {}

protected:
    // Answers for two interfaces at different addresses: the statics interface is the factory
    // itself, IActivationFactory is the activation_ member. IUnknown and IInspectable go to the
    // base, so they give the same address whichever of the two was asked.
    void* Cast(REFIID iid) override {
        if (iid == staticsIid_) return static_cast<Statics*>(this);
        if (iid == kIActivationFactory) return &activation_;
        return Object<Statics>::Cast(iid);
    }

private:
    // IActivationFactory as a tear-off sharing the factory's lifetime.
    struct Activation : IActivationFactory {
        explicit Activation(Factory* owner) : owner_(owner) {}
        Factory* owner() { return owner_; }
        Factory* owner_;
        // The six forwarding methods leave this part without a count of its own. A reference taken
        // through IActivationFactory keeps the whole factory alive, and releasing the last one
        // deletes the factory together with this member.
        HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override { return owner()->QueryInterface(iid, out); }
        ULONG STDMETHODCALLTYPE AddRef() override { return owner()->AddRef(); }
        ULONG STDMETHODCALLTYPE Release() override { return owner()->Release(); }
        HRESULT STDMETHODCALLTYPE GetIids(ULONG* count, IID** iids) override { return owner()->GetIids(count, iids); }
        HRESULT STDMETHODCALLTYPE GetRuntimeClassName(HSTRING* name) override { return owner()->GetRuntimeClassName(name); }
        HRESULT STDMETHODCALLTYPE GetTrustLevel(TrustLevel* level) override { return owner()->GetTrustLevel(level); }
        HRESULT STDMETHODCALLTYPE ActivateInstance(IInspectable** instance) override {
            *instance = nullptr;
            return E_NOTIMPL;
        }
    };

    IID staticsIid_;
    Activation activation_;
};

class ManagerStatics : public Factory<IToastNotificationManagerStatics> {
public:
    ManagerStatics() : Factory(IID_IToastNotificationManagerStatics) {}

    OVEL_NOT_IMPLEMENTED(CreateToastNotifier(IToastNotifier**))

    HRESULT STDMETHODCALLTYPE CreateToastNotifierWithId(HSTRING applicationId, IToastNotifier** notifier) override {
        *notifier = nullptr;
        if (const HRESULT failure = Injected(L"CreateToastNotifierWithId")) return failure;
        *notifier = new Notifier(Text(applicationId));
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE GetTemplateContent(int type, IXmlDocument** content) override {
        *content = nullptr;
        // Recorded before the injected failure is looked up, so a call that is made to fail still
        // appears under Templates. The type is logged only; the new Document has the same elements
        // whatever its value.
        simnb::AppendLine(kToasts, L"Templates", std::to_wstring(type));
        if (const HRESULT failure = Injected(L"GetTemplateContent")) return failure;
        *content = new Document;
        return S_OK;
    }
};

class NotificationFactory : public Factory<IToastNotificationFactory> {
public:
    NotificationFactory() : Factory(IID_IToastNotificationFactory) {}

    HRESULT STDMETHODCALLTYPE CreateToastNotification(IXmlDocument* content,
                                                      IToastNotification** notification) override {
        *notification = nullptr;
        if (const HRESULT failure = Injected(L"CreateToastNotification")) return failure;
        // A null document is refused here because the Notification constructor adds a reference
        // through the pointer at once. The cast below requires a Document made by
        // GetTemplateContent.
        if (!content) return E_INVALIDARG;
        *notification = new Notification(static_cast<Document*>(content));
        return S_OK;
    }
};
#undef OVEL_NOT_IMPLEMENTED

}  // namespace

extern "C" HRESULT WINAPI DllGetActivationFactory(HSTRING classId, IActivationFactory** factory) {
    if (!factory) return E_POINTER;
    *factory = nullptr;
    const std::wstring name = Text(classId);
    IInspectable* made = nullptr;
    // Class names are compared exactly. The injected failure is checked before new, so a failing
    // request creates no object.
    if (name == kToastNotificationManagerClass) {
        if (const HRESULT failure = Injected(L"ManagerFactory")) return failure;
        made = static_cast<IToastNotificationManagerStatics*>(new ManagerStatics);
    } else if (name == kToastNotificationClass) {
        if (const HRESULT failure = Injected(L"NotificationFactory")) return failure;
        made = static_cast<IToastNotificationFactory*>(new NotificationFactory);
    } else {
        return CLASS_E_CLASSNOTAVAILABLE;
    }
    const HRESULT hr = made->QueryInterface(kIActivationFactory, reinterpret_cast<void**>(factory));
    // Drops the reference from new. After a successful QueryInterface the count goes from 2 to 1
    // and the caller owns the factory; had the query failed, it would go from 1 to 0 and delete
    // it.
    made->Release();
    return hr;
}

// S_FALSE keeps the library loaded while a factory, document, node, list or notification is still
// referenced, as its code would be needed for the final Release.
extern "C" HRESULT WINAPI DllCanUnloadNow() { return g_objects == 0 ? S_OK : S_FALSE; }
