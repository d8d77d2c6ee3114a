#pragma once

#include <ovelbase/OvelBaseApi.h>
#include <ovelbase/Property.h>

class Subject;

class OVELBASE_API Observer : public Property {
public:
    Observer();
    virtual void Update(Subject* subject) = 0;
    // Virtual so that models, views and commands are destroyed whole
    // through a base pointer.
    virtual ~Observer();
};
