/*
 * Gives models a Subject's observer list, adding no state itself.
 */
#pragma once

#include <ovelbase/OvelBaseApi.h>
#include <ovelbase/Subject.h>

class OVELBASE_API Model : public Subject {
public:
    Model();
    ~Model() override;
};
