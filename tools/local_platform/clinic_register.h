// The patient register is part of the clinic world (clinic_world.h); this name stays for routes
// written against it: `platform.shared<ClinicRegister>()` is the same object as
// `platform.shared<ClinicWorld>()`.

#pragma once

#include "clinic_world.h"

using ClinicRegister = ClinicWorld;
