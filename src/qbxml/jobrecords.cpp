// SPDX-License-Identifier: GPL-3.0-or-later
#include "jobrecords.h"

namespace qbxml {

// The names of customFields, in the slot order gatherCustomFieldNames stored them in.
QStringList JobRecords::customFieldNames() const
{
    QStringList names;
    for (const CustomFieldSlot &field : customFields)
        names.append(field.name);
    return names;
}

} // namespace qbxml
