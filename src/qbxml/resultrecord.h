// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace qbxml {

// The severity of one outcome; the values are the picture indexes of the results window.
enum class ResultKind { Information = 1, Warning = 2, Error = 3 };

// One line of outcome: a request's status, or a failure of the run itself.
struct ResultRecord
{
    ResultKind kind = ResultKind::Information;
    QString message;

    friend bool operator==(const ResultRecord &, const ResultRecord &) = default;
};

} // namespace qbxml
