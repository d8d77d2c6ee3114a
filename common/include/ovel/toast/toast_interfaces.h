// The published Windows Runtime interfaces of toast notifications
// (Windows.UI.Notifications) and of their XML content (Windows.Data.Xml.Dom),
// in their ABI form, as far as the suite calls them. MinGW-w64 declares
// none of them. Every method keeps its published place in the table; the
// ones the suite never calls take opaque pointers.
#pragma once

#include <eventtoken.h>
#include <inspectable.h>
#include <winstring.h>

namespace ovel::toast {

// Runtime class names under which the activation factories are requested: this one leads to
// IToastNotificationManagerStatics, the next one to IToastNotificationFactory.
inline constexpr wchar_t kToastNotificationManagerClass[] = L"Windows.UI.Notifications.ToastNotificationManager";
inline constexpr wchar_t kToastNotificationClass[] = L"Windows.UI.Notifications.ToastNotification";

// {50AC103F-D235-4598-BBEF-98FE4D1A3AD4}
inline constexpr IID IID_IToastNotificationManagerStatics = {
    0x50ac103f, 0xd235, 0x4598, {0xbb, 0xef, 0x98, 0xfe, 0x4d, 0x1a, 0x3a, 0xd4}};
// {04124B20-82C6-4229-B109-FD9ED4662B53}
inline constexpr IID IID_IToastNotificationFactory = {
    0x04124b20, 0x82c6, 0x4229, {0xb1, 0x09, 0xfd, 0x9e, 0xd4, 0x66, 0x2b, 0x53}};
// {1C741D59-2122-47D5-A856-83F3D4214875}
inline constexpr IID IID_IXmlNode = {0x1c741d59, 0x2122, 0x47d5, {0xa8, 0x56, 0x83, 0xf3, 0xd4, 0x21, 0x48, 0x75}};

// ToastTemplateType
inline constexpr int kToastText01 = 4;

// Declared ahead because the interfaces refer to each other: IXmlNode already hands out
// IXmlNodeList and IXmlDocument pointers before either is defined.
struct IXmlNode;
struct IXmlNodeList;
struct IXmlText;
struct IXmlDocument;
struct IToastNotification;
struct IToastNotifier;

// Calls go by position in the virtual table. IInspectable with its IUnknown base fills slots 0 to
// 5, so get_NodeValue is slot 6 and AppendChild slot 22; adding, removing or reordering a line
// here would send every later call to the wrong method.
struct IXmlNode : IInspectable {
    virtual HRESULT STDMETHODCALLTYPE get_NodeValue(IInspectable** value) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_NodeValue(IInspectable* value) = 0;
    // Windows Runtime enumerations are 32 bits wide, so a plain int receives the node type.
    virtual HRESULT STDMETHODCALLTYPE get_NodeType(int* type) = 0;
    // The caller owns the returned string and frees it with WindowsDeleteString.
    virtual HRESULT STDMETHODCALLTYPE get_NodeName(HSTRING* name) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_ParentNode(IXmlNode** node) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_ChildNodes(IXmlNodeList** nodes) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_FirstChild(IXmlNode** node) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_LastChild(IXmlNode** node) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_PreviousSibling(IXmlNode** node) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_NextSibling(IXmlNode** node) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Attributes(void** attributes) = 0;
    // This boolean is the one-byte Windows type, not the four-byte BOOL; a BOOL variable passed
    // through a cast would have only one of its bytes written.
    virtual HRESULT STDMETHODCALLTYPE HasChildNodes(boolean* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_OwnerDocument(IXmlDocument** document) = 0;
    virtual HRESULT STDMETHODCALLTYPE InsertBefore(IXmlNode* newChild, IXmlNode* referenceChild,
                                                   IXmlNode** inserted) = 0;
    virtual HRESULT STDMETHODCALLTYPE ReplaceChild(IXmlNode* newChild, IXmlNode* referenceChild,
                                                   IXmlNode** previous) = 0;
    virtual HRESULT STDMETHODCALLTYPE RemoveChild(IXmlNode* child, IXmlNode** removed) = 0;
    // Takes an IXmlNode, which neither IXmlText nor IXmlDocument derives from here: ask the object
    // for IID_IXmlNode with QueryInterface first. The node returned through the last parameter
    // carries its own reference, to be released apart from the one on the new child.
    virtual HRESULT STDMETHODCALLTYPE AppendChild(IXmlNode* newChild, IXmlNode** appended) = 0;
    virtual HRESULT STDMETHODCALLTYPE CloneNode(boolean deep, IXmlNode** clone) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_NamespaceUri(IInspectable** value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_LocalName(IInspectable** value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Prefix(IInspectable** value) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_Prefix(IInspectable* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE Normalize() = 0;
};

// Valid indexes run from 0 to the length minus one; each node that Item returns carries a
// reference the caller releases.
struct IXmlNodeList : IInspectable {
    virtual HRESULT STDMETHODCALLTYPE get_Length(UINT32* length) = 0;
    virtual HRESULT STDMETHODCALLTYPE Item(UINT32 index, IXmlNode** node) = 0;
};

// Holds only what is specific to text nodes; the general node methods are reached by querying the
// same object for IXmlNode.
struct IXmlText : IInspectable {
    virtual HRESULT STDMETHODCALLTYPE SplitText(UINT32 offset, IXmlText** second) = 0;
};

// Derives from IInspectable and not from IXmlNode, since a Windows Runtime interface that requires
// another one does not contain its methods. Putting IXmlNode in as the base would shift every slot
// below.
struct IXmlDocument : IInspectable {
    virtual HRESULT STDMETHODCALLTYPE get_Doctype(void** doctype) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Implementation(void** implementation) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_DocumentElement(void** element) = 0;
    virtual HRESULT STDMETHODCALLTYPE CreateElement(HSTRING tagName, void** element) = 0;
    virtual HRESULT STDMETHODCALLTYPE CreateDocumentFragment(void** fragment) = 0;
    // The new text node belongs to the document but has no place in its tree until it is appended
    // to an element through IXmlNode.
    virtual HRESULT STDMETHODCALLTYPE CreateTextNode(HSTRING data, IXmlText** text) = 0;
    virtual HRESULT STDMETHODCALLTYPE CreateComment(HSTRING data, void** comment) = 0;
    virtual HRESULT STDMETHODCALLTYPE CreateProcessingInstruction(HSTRING target, HSTRING data,
                                                                  void** instruction) = 0;
    virtual HRESULT STDMETHODCALLTYPE CreateAttribute(HSTRING name, void** attribute) = 0;
    virtual HRESULT STDMETHODCALLTYPE CreateEntityReference(HSTRING name, void** reference) = 0;
    // Gives the elements as a list of IXmlNode, so a template's text element can be taken with
    // Item and receive its text node through AppendChild without using the opaque element type.
    virtual HRESULT STDMETHODCALLTYPE GetElementsByTagName(HSTRING tagName, IXmlNodeList** elements) = 0;
    virtual HRESULT STDMETHODCALLTYPE CreateCDataSection(HSTRING data, void** section) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_DocumentUri(HSTRING* uri) = 0;
    virtual HRESULT STDMETHODCALLTYPE CreateAttributeNS(IInspectable* namespaceUri, HSTRING qualifiedName,
                                                        void** attribute) = 0;
    virtual HRESULT STDMETHODCALLTYPE CreateElementNS(IInspectable* namespaceUri, HSTRING qualifiedName,
                                                      void** element) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetElementById(HSTRING elementId, void** element) = 0;
    virtual HRESULT STDMETHODCALLTYPE ImportNode(IXmlNode* node, boolean deep, IXmlNode** imported) = 0;
};

// Content can be read back but has no setter: the document is given when the factory creates the
// notification.
struct IToastNotification : IInspectable {
    virtual HRESULT STDMETHODCALLTYPE get_Content(IXmlDocument** content) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_ExpirationTime(void* time) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_ExpirationTime(void** time) = 0;
    // The handler is a COM delegate object, opaque here. The token written on success is what the
    // matching remove method needs later; it is passed there by value, so its declared type must
    // keep its size.
    virtual HRESULT STDMETHODCALLTYPE add_Dismissed(void* handler, EventRegistrationToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_Dismissed(EventRegistrationToken token) = 0;
    virtual HRESULT STDMETHODCALLTYPE add_Activated(void* handler, EventRegistrationToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_Activated(EventRegistrationToken token) = 0;
    virtual HRESULT STDMETHODCALLTYPE add_Failed(void* handler, EventRegistrationToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_Failed(EventRegistrationToken token) = 0;
};

struct IToastNotifier : IInspectable {
    // Success means the request was accepted, not that the toast appeared; a later failure is
    // reported through the notification's Failed event.
    virtual HRESULT STDMETHODCALLTYPE Show(IToastNotification* notification) = 0;
    virtual HRESULT STDMETHODCALLTYPE Hide(IToastNotification* notification) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Setting(int* setting) = 0;
    virtual HRESULT STDMETHODCALLTYPE AddToSchedule(void* scheduled) = 0;
    virtual HRESULT STDMETHODCALLTYPE RemoveFromSchedule(void* scheduled) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetScheduledToastNotifications(void** scheduled) = 0;
};

// The path to a toast starts here: GetTemplateContent gives a document to fill in,
// IToastNotificationFactory wraps it in a notification, and a notifier created here shows it.
struct IToastNotificationManagerStatics : IInspectable {
    virtual HRESULT STDMETHODCALLTYPE CreateToastNotifier(IToastNotifier** notifier) = 0;
    // For a desktop program without package identity, which names itself by its application user
    // model ID; the variant without an ID relies on the package's identity.
    virtual HRESULT STDMETHODCALLTYPE CreateToastNotifierWithId(HSTRING applicationId, IToastNotifier** notifier) = 0;
    // The type is a ToastTemplateType value such as kToastText01.
    virtual HRESULT STDMETHODCALLTYPE GetTemplateContent(int type, IXmlDocument** content) = 0;
};

// Implemented by the activation factory of kToastNotificationClass and requested with
// IID_IToastNotificationFactory; it exists because a notification cannot be created without its
// content.
struct IToastNotificationFactory : IInspectable {
    virtual HRESULT STDMETHODCALLTYPE CreateToastNotification(IXmlDocument* content,
                                                              IToastNotification** notification) = 0;
};

}  // namespace ovel::toast
