// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringView>

namespace qbxml {

// The severity of one outcome; the values are the picture indexes of the results window.
enum class ResultKind { Information = 1, Warning = 2, Error = 3 };

// What a request did to the record it is about, as QuickBooks answered.
enum class RecordAction {
    None,     // no record was touched (a failure of the run itself, an answer without effect)
    Created,  // an addition QuickBooks carried out
    Modified, // a modification QuickBooks carried out
    Deleted,  // a deletion QuickBooks carried out
    Found,    // the record is in QuickBooks already and is used: a query found it, or an
              // addition was answered with "name already in use" (3100)
    NotFound, // a query found nothing (status 1, or 500 for a name asked for): the record is new,
              // so the import adds it
    Failed,   // QuickBooks refused the request (see isFailure)
};

// One line of outcome: a request's status, or a failure of the run itself.
//
// kind and message are what the result list shows ("<kind text> [RequestID:n] <status
// message>"); the other fields say the same in parts. The status fields come from the response;
// what the request was about (its kind, the record's type and name, the party) from the notes the
// request writer kept for the request id, so nothing reads the request text back. A record of the
// run itself (a failure of the exchange, a journal that could not be written) has request id 0
// and only kind and message.
struct ResultRecord
{
    ResultKind kind = ResultKind::Information;
    QString message;

    qint64 requestId = 0;
    QString requestKind = {};    // the request without "Rq": "VendorAdd", "ItemNonInventoryQuery"
    QString statusCode = {};     // as QuickBooks wrote it: "0", "3100", ...
    QString statusSeverity = {}; // "Info", "Warn" or "Error"
    QString statusMessage = {};
    QString recordType = {}; // "Vendor", "ItemNonInventory", "Estimate", "DataExt", ...
    // The record's full name, or the reference number of a transaction QuickBooks numbered (the
    // name it was asked for where the answer holds none); a custom value is named "Cost Code of
    // Acme:Stud".
    QString recordName = {};
    // The vendor of a purchase order, the customer:job of an estimate, the item of a custom value.
    QString party = {};
    QString recordId = {};     // the ListID or TxnID QuickBooks answered
    QString editSequence = {}; // the EditSequence it answered
    QString txnDate = {};      // a transaction's date, as answered
    QString total = {};        // a transaction's total, as answered
    RecordAction action = RecordAction::None;

    friend bool operator==(const ResultRecord &, const ResultRecord &) = default;
};

// The one rule for failure, for a status as QuickBooks wrote it: severity "Error", except a name
// that exists already (3100: the record is there, and it is used). A record another user holds
// (3175, 3176, 3180) is a failure even though its message says "already in use": nothing was
// saved.
bool isFailureStatus(QStringView statusSeverity, QStringView statusCode);

// The one rule for failure, for a result record: a request's record by its status, a record of
// the run itself when it is an error. The summary, the exit status, the results window, the
// journal and the history all ask this.
bool isFailure(const ResultRecord &record);

// What a request did, from its kind ("VendorAdd") and QuickBooks' status.
RecordAction recordAction(QStringView requestKind,
                          QStringView statusSeverity,
                          QStringView statusCode);

// The severity a status is shown with: "Warn" a warning, "Error" an error, anything else
// information; a name that exists already (3100) is a warning.
ResultKind statusKind(QStringView statusSeverity, QStringView statusCode);

} // namespace qbxml
