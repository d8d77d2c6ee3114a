#pragma once

#include <ovelbase/OvelBaseApi.h>

#include <string>

// Raised by Thread and Mutex with a fixed wide text, e.g. "Mutex not found".
class OVELBASE_API ThreadException {
public:
    explicit ThreadException(const wchar_t* message);
    ~ThreadException();

    std::wstring getMessage() const;

private:
    std::wstring m_message;
};
