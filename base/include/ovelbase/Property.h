// Typed store of named values: the bottom of every framework object.
#pragma once

#include <ovelbase/OvelBaseApi.h>

#include <memory>
#include <string>

// Converts between narrow text in the system ANSI code page and wide text.
// Both cut the input at its first NUL.
OVELBASE_API void string2wstring(std::wstring& out, const std::string& in);
OVELBASE_API void wstring2string(std::string& out, const std::wstring& in);

// Raised by the throwing readers of Property.
class OVELBASE_API PropertyException {
public:
    // message + ", Key= " + key
    PropertyException(const char* message, std::string key);
    // as above, then ", idx= " and the character '0' + index
    PropertyException(const char* message, std::string key, int index);

    std::string getMessage() const;
    std::wstring getMessageW() const;

private:
    std::string m_message;
};

class PropertyMap;  // key -> value box, defined inside the library

// Element i of an array K lives under the key "K[i]". Keys compare as
// unsigned bytes; enumeration is in ascending key order.
// A null key text is read as the empty key; a null value text as empty text.
class OVELBASE_API Property {
public:
    Property();
    ~Property();
    Property(const Property&) = delete;
    Property& operator=(const Property&) = delete;

    // Non-throwing access. On false the out argument is left as it was.
    void setValue(std::string key, int value);
    void setValue(std::string key, int* value);
    void setValue(std::string key, std::string value);
    void setValue(std::string key, std::wstring value);
    bool getValue(std::string key, int& out) const;
    bool getValue(std::string key, int*& out) const;
    bool getValue(std::string key, std::string& out) const;
    bool getValue(std::string key, std::wstring& out) const;

    int getCount() const;
    bool getKey(int index, std::string& out) const;
    bool getType(int index, std::string& out) const;
    bool getType(std::string key, std::string& out) const;

    // Throwing readers: PropertyException when the key is missing or holds
    // another type.
    int GetValue(const char* key) const;
    int GetValue(std::string key) const;
    int GetValue(const char* key, int index) const;
    int GetValue(std::string key, int index) const;

    std::string GetString(const char* key) const;
    std::string GetString(std::string key) const;
    std::string GetString(const char* key, int index) const;
    std::string GetString(std::string key, int index) const;

    std::wstring GetStringW(const char* key) const;
    std::wstring GetStringW(std::string key) const;
    std::wstring GetStringW(const char* key, int index) const;
    std::wstring GetStringW(std::string key, int index) const;

    void* GetPointer(const char* key) const;
    void* GetPointer(std::string key) const;
    void* GetPointer(const char* key, int index) const;
    void* GetPointer(std::string key, int index) const;

    void* GetHandle(const char* key) const;
    void* GetHandle(std::string key) const;
    void* GetHandle(const char* key, int index) const;
    void* GetHandle(std::string key, int index) const;

    // Writers: replace whatever the key held, whatever its type.
    void SetValue(const char* key, int value);
    void SetValue(std::string key, int value);
    void SetValue(const char* key, int index, int value);
    void SetValue(std::string key, int index, int value);

    void SetString(const char* key, const char* value);
    void SetString(std::string key, const char* value);
    void SetString(const char* key, int index, const char* value);
    void SetString(std::string key, int index, const char* value);

    void SetStringW(const char* key, const wchar_t* value);
    void SetStringW(std::string key, const wchar_t* value);
    void SetStringW(const char* key, int index, const wchar_t* value);
    void SetStringW(std::string key, int index, const wchar_t* value);

    void SetPointer(const char* key, void* value);
    void SetPointer(std::string key, void* value);
    void SetPointer(const char* key, int index, void* value);
    void SetPointer(std::string key, int index, void* value);

    void SetHandle(const char* key, void* value);
    void SetHandle(std::string key, void* value);
    void SetHandle(const char* key, int index, void* value);
    void SetHandle(std::string key, int index, void* value);

    // "key[index]"
    static std::string GetArrayKey(const char* key, int index);

    void Clear();
    void Erase(std::string key);
    void Erase(std::string key, int index);
    // Elements from..to, both included; nothing when from > to.
    void Erase(std::string key, int from, int to);

private:
    bool IsValidType(std::string key, std::string typeName) const;

    std::unique_ptr<PropertyMap> m_pMap;
};
