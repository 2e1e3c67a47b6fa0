#pragma once

#include <QStringList>

// The pick-list of Indian states and union territories offered by the registration forms, in
// their fixed order, ending with the entry for a region typed by hand. The chosen entry travels
// to the server unchanged.
const QStringList& kIndianStates();
