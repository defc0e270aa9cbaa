// SPDX-License-Identifier: GPL-3.0-or-later
#include "qbxmlrules.h"

#include <QDate>
#include <QHash>
#include <QRegularExpression>

namespace processor::sandbox {

namespace {

// The content models of the request types the sandbox understands, in qbXML 16.0 element order
// (13.0 is the same for these types), with the version that introduced each element.
//
// One line per particle, children indented by two spaces:
//   Name[?|*|*N|+] TYPE [arguments] [vX.Y] [@attribute[!][=Enum]]...
// TYPE is STR [maxLength], ID, BOOL, DATE, DATETIME, AMT, PRICE, QUAN, PERCENT,
// INT [minimum [maximum]], FLOAT, GUID, ENUM Name, REF List [maxLength of FullName], or :Group (the
// element holds the group's particles); no TYPE means the indented lines are its children.
// "choice" and "seq" lines group their children; ":Group" alone inserts a group in place.
// "enum", "group" and "request" lines at the left margin define enumerations (values may go on
// indented lines), groups and request types.
const char *const rulesText = R"(
enum AccountType AccountsPayable AccountsReceivable Bank CostOfGoodsSold CreditCard Equity
  Expense FixedAsset Income LongTermLiability NonPosting OtherAsset OtherCurrentAsset
  OtherCurrentLiability OtherExpense OtherIncome
enum DetailAccountType AP AR AccumulatedAdjustment AccumulatedAmortization
  AccumulatedAmortizationOfOtherAssets AccumulatedDepletion AccumulatedDepreciation
  AdvertisingOrPromotional AllowanceForBadDebts Amortization Auto BadDebts BankCharges Buildings
  CashOnHand CharitableContributions Checking CommonStock CostOfLabor CostOfLaborCOS CreditCard
  DepletableAssets Depreciation DevelopmentCosts DiscountsOrRefundsGiven DividendIncome
  DuesAndSubscriptions EmployeeCashAdvances Entertainment EntertainmentMeals EquipmentRental
  EquipmentRentalCOS FederalIncomeTaxPayable FurnitureAndFixtures Goodwill Insurance
  InsurancePayable IntangibleAssets InterestEarned InterestPaid Inventory
  InvestmentMortgageOrRealEstateLoans InvestmentOther InvestmentTaxExemptSecurities
  InvestmentUSGovObligations Land LeaseBuyout LeaseholdImprovements LegalAndProfessionalFees
  Licenses LineOfCredit LoanPayable LoansToOfficers LoansToOthers LoansToStockholders
  MachineryAndEquipment MoneyMarket NonProfitIncome NotesPayable
  OfficeOrGeneralAdministrativeExpenses OpeningBalanceEquity OrganizationalCosts
  OtherCostsOfServiceCOS OtherCurrentAssets OtherCurrentLiab OtherFixedAssets
  OtherInvestmentIncome OtherLongTermAssets OtherLongTermLiab OtherMiscExpense OtherMiscIncome
  OtherMiscServiceCost OtherPrimaryIncome OwnersEquity PaidInCapitalOrSurplus
  PartnerContributions PartnerDistributions PartnersEquity PayrollClearing PayrollExpenses
  PayrollTaxPayable PenaltiesAndSettlements PreferredStock PrepaidExpenses
  PrepaidExpensesPayable PromotionalMeals RentOrLeaseOfBuildings RentsHeldInTrust
  RentsInTrustLiab RepairAndMaintenance Retainage RetainedEarnings SalesOfProductIncome
  SalesTaxPayable Savings SecurityDeposits ServiceOrFeeIncome ShareholderNotesPayable
  ShippingFreightAndDelivery ShippingFreightAndDeliveryCOS StateOrLocalIncomeTaxPayable
  SuppliesAndMaterials SuppliesAndMaterialsCOGS TaxExemptInterest TaxesPaid Travel TravelMeals
  TreasuryStock TrustAccounts TrustAccountsLiab UndepositedFunds Utilities Vehicles
enum SalesTaxCountry Australia Canada UK US
enum JobStatus Awarded Closed InProgress None NotAwarded Pending
enum DeliveryMethod Email Fax Print
enum PreferredDeliveryMethod None Email Fax
enum ReportingPeriod Monthly Quarterly
enum ActiveStatus ActiveOnly InactiveOnly All
enum MatchCriterion StartsWith Contains EndsWith
enum Operator LessThan LessThanEqual Equal GreaterThan GreaterThanEqual
enum MetaData NoMetaData MetaDataOnly MetaDataAndResponseData
enum Iterator Start Continue Stop
enum DataExtType AMTTYPE DATETIMETYPE INTTYPE PERCENTTYPE PRICETYPE QUANTYPE STR1024TYPE STR255TYPE
enum AssignToObject Account ARRefundCreditCard Bill BillPaymentCheck BillPaymentCreditCard
  BuildAssembly Charge Check Company CreditCardCharge CreditCardCredit CreditMemo Customer Deposit
  Employee Estimate InventoryAdjustment Invoice Item ItemReceipt JournalEntry OtherName
  PurchaseOrder ReceivePayment SalesOrder SalesReceipt SalesTaxPaymentCheck Vendor VendorCredit
enum ListDataExtType Account Customer Employee Item OtherName Vendor
enum TxnDataExtType ARRefundCreditCard Bill BillPaymentCheck BillPaymentCreditCard BuildAssembly
  Charge Check CreditCardCharge CreditCardCredit CreditMemo Deposit Estimate InventoryAdjustment
  Invoice ItemReceipt JournalEntry PurchaseOrder ReceivePayment SalesOrder SalesReceipt
  SalesTaxPaymentCheck VendorCredit
enum OtherDataExtType Company
enum OptionForPriceRuleConflict Zero BasePrice
enum DateMacro All Today ThisWeek ThisWeekToDate ThisMonth ThisMonthToDate ThisCalendarQuarter
  ThisCalendarQuarterToDate ThisFiscalQuarter ThisFiscalQuarterToDate ThisCalendarYear
  ThisCalendarYearToDate ThisFiscalYear ThisFiscalYearToDate Yesterday LastWeek LastWeekToDate
  LastMonth LastMonthToDate LastCalendarQuarter LastCalendarQuarterToDate LastFiscalQuarter
  LastFiscalQuarterToDate LastCalendarYear LastCalendarYearToDate LastFiscalYear
  LastFiscalYearToDate NextWeek NextFourWeeks NextMonth NextCalendarQuarter NextCalendarYear
  NextFiscalQuarter NextFiscalYear
# The deletions the sandbox serves; the schema's other list and transaction types are refused
# with the document, like request types the sandbox does not support.
enum ListDelType Account Customer ItemNonInventory ItemSalesTax Vendor
enum TxnDelType Estimate PurchaseOrder

group Address
  Addr1? STR 41
  Addr2? STR 41
  Addr3? STR 41
  Addr4? STR 41 v2.0
  Addr5? STR 41 v6.0
  City? STR 31
  State? STR 21
  PostalCode? STR 13
  Country? STR 31
  Note? STR 41 v6.0

group ShipToAddress
  Name STR 41
  :Address
  DefaultShipTo? BOOL

group PersonName
  Salutation? STR 15
  FirstName? STR 25
  MiddleName? STR 5
  LastName? STR 25
  Suffix? STR

group CommInfo
  Phone? STR 21
  Mobile? STR 21
  Pager? STR 21
  AltPhone? STR 21
  Fax? STR 21
  Email? STR 1023
  Cc? STR 1023 v12.0
  Contact? STR 41
  AltContact? STR 41

group AdditionalContact
  ContactName STR 40
  ContactValue STR 255

group Contacts
  Salutation? STR 15
  FirstName STR 25
  MiddleName? STR 5
  LastName? STR 25
  JobTitle? STR 41
  AdditionalContactRef*5 :AdditionalContact

group ListFilter
  MaxReturned? INT 1
  ActiveStatus? ENUM ActiveStatus
  FromModifiedDate? DATETIME
  ToModifiedDate? DATETIME
  choice?
    NameFilter
      MatchCriterion ENUM MatchCriterion
      Name STR
    NameRangeFilter
      FromName? STR
      ToName? STR

group CurrencyFilter
  choice
    ListID+ ID
    FullName+ STR 64

group ClassFilter
  choice
    ListID+ ID
    FullName+ STR
    ListIDWithChildren ID
    FullNameWithChildren STR

group ListQueryTail
  IncludeRetElement* STR 50 v4.0
  OwnerID* GUID v2.0

group ListIdFilter
  choice
    ListID+ ID
    FullName+ STR
    ListIDWithChildren ID
    FullNameWithChildren STR

group DataExt
  OwnerID GUID
  DataExtName STR 31
  DataExtValue STR

group TxnQuery
  choice?
    TxnID+ ID
    RefNumber+ STR
    RefNumberCaseSensitive+ STR v4.0
    seq
      MaxReturned? INT 1
      choice?
        ModifiedDateRangeFilter
          FromModifiedDate? DATETIME
          ToModifiedDate? DATETIME
        TxnDateRangeFilter
          choice
            seq
              FromTxnDate? DATE
              ToTxnDate? DATE
            DateMacro ENUM DateMacro
      EntityFilter? :ListIdFilter
      AccountFilter? :ListIdFilter
      choice?
        RefNumberFilter
          MatchCriterion ENUM MatchCriterion
          RefNumber STR
        RefNumberRangeFilter
          FromRefNumber? STR
          ToRefNumber? STR
      CurrencyFilter? :CurrencyFilter v8.0
  IncludeLineItems? BOOL
  IncludeLinkedTxns? BOOL v3.0
  IncludeRetElement* STR 50 v4.0
  OwnerID* GUID v2.0

request HostQueryRq @requestID
  IncludeListMetaData? v6.0
    IncludeMaxCapacity BOOL
  IncludeRetElement* STR 50 v4.0

request AccountAddRq @requestID
  AccountAdd
    Name STR 31
    IsActive? BOOL
    ParentRef? REF Account
    AccountType ENUM AccountType
    DetailAccountType? ENUM DetailAccountType
    AccountNumber? STR 7
    BankNumber? STR 25
    Desc? STR 200
    OpenBalance? AMT
    OpenBalanceDate? DATE
    SalesTaxCodeRef? REF SalesTaxCode 3 v6.0
    TaxLineID? INT v7.0
    CurrencyRef? REF Currency 64 v8.0
  IncludeRetElement* STR 50 v4.0

request CustomerAddRq @requestID
  CustomerAdd
    Name STR 41
    IsActive? BOOL
    ClassRef? REF Class 159 v12.0
    ParentRef? REF Customer
    CompanyName? STR 41
    :PersonName
    JobTitle? STR 41 v12.0
    BillAddress? :Address
    ShipAddress? :Address
    ShipToAddress*50 :ShipToAddress v12.0
    PrintAs? STR 41
    :CommInfo
    AdditionalContactRef*8 :AdditionalContact v12.0
    Contacts* :Contacts v12.0
    CustomerTypeRef? REF CustomerType 159
    TermsRef? REF Terms 31
    SalesRepRef? REF SalesRep 5
    OpenBalance? AMT
    OpenBalanceDate? DATE
    SalesTaxCodeRef? REF SalesTaxCode 3
    ItemSalesTaxRef? REF ItemSalesTax 31
    SalesTaxCountry? ENUM SalesTaxCountry v6.0
    ResaleNumber? STR 15
    AccountNumber? STR 99
    CreditLimit? AMT
    PreferredPaymentMethodRef? REF PaymentMethod 31 v3.0
    CreditCardInfo? v3.0
      CreditCardNumber? STR 25
      ExpirationMonth? INT 1 12
      ExpirationYear? INT
      NameOnCard? STR 41
      CreditCardAddress? STR 41
      CreditCardPostalCode? STR 41
    JobStatus? ENUM JobStatus
    JobStartDate? DATE
    JobProjectedEndDate? DATE
    JobEndDate? DATE
    JobDesc? STR 99
    JobTypeRef? REF JobType 159
    Notes? STR 4095 v3.0
    AdditionalNotes* v12.0
      Note STR 4095
    IsStatementWithParent? BOOL
    DeliveryMethod? ENUM DeliveryMethod
    PreferredDeliveryMethod? ENUM PreferredDeliveryMethod v12.0
    PriceLevelRef? REF PriceLevel 31 v4.0
    ExternalGUID? GUID v8.0
    TaxRegistrationNumber? STR 30 v8.0
    CurrencyRef? REF Currency 64 v8.0
  IncludeRetElement* STR 50 v4.0

request VendorAddRq @requestID
  VendorAdd
    Name STR 41
    IsActive? BOOL
    ClassRef? REF Class 159 v12.0
    CompanyName? STR 41
    :PersonName
    JobTitle? STR 41 v12.0
    VendorAddress? :Address
    ShipAddress? :Address v11.0
    :CommInfo
    AdditionalContactRef*8 :AdditionalContact v12.0
    Contacts* :Contacts v12.0
    NameOnCheck? STR 41
    AccountNumber? STR 99
    Notes? STR 4095 v3.0
    AdditionalNotes* v12.0
      Note STR 4095
    VendorTypeRef? REF VendorType 159
    TermsRef? REF Terms 31
    CreditLimit? AMT
    VendorTaxIdent? STR 15
    IsVendorEligibleFor1099? BOOL
    OpenBalance? AMT
    OpenBalanceDate? DATE
    BillingRateRef? REF BillingRate 31 v6.0
    ExternalGUID? GUID v8.0
    SalesTaxCodeRef? REF SalesTaxCode 3 v8.0
    SalesTaxCountry? ENUM SalesTaxCountry v8.0
    IsSalesTaxAgency? BOOL v8.0
    SalesTaxReturnRef? REF SalesTaxReturn v8.0
    TaxRegistrationNumber? STR 30 v8.0
    ReportingPeriod? ENUM ReportingPeriod v8.0
    IsTaxTrackedOnPurchases? BOOL v8.0
    TaxOnPurchasesAccountRef? REF Account 159 v8.0
    IsTaxTrackedOnSales? BOOL v8.0
    TaxOnSalesAccountRef? REF Account 159 v8.0
    IsTaxOnTax? BOOL v8.0
    PrefillAccountRef*3 REF Account 159 v8.0
    CurrencyRef? REF Currency 64 v8.0
  IncludeRetElement* STR 50 v4.0

request ItemSalesTaxAddRq @requestID
  ItemSalesTaxAdd
    Name STR 31
    BarCode? v12.0
      BarCodeValue? STR 50
      AssignEvenIfUsed? BOOL
      AllowOverride? BOOL
    IsActive? BOOL
    ClassRef? REF Class 159 v12.0
    ItemDesc? STR 4095
    TaxRate? PERCENT
    TaxVendorRef? REF Vendor 41
    SalesTaxReturnLineRef? REF SalesTaxReturnLine v8.0
    ExternalGUID? GUID v8.0
  IncludeRetElement* STR 50 v4.0

request ItemNonInventoryAddRq @requestID
  ItemNonInventoryAdd
    Name STR 31
    BarCode? v12.0
      BarCodeValue? STR 50
      AssignEvenIfUsed? BOOL
      AllowOverride? BOOL
    IsActive? BOOL
    ParentRef? REF ItemNonInventory
    ClassRef? REF Class 159 v12.0
    ManufacturerPartNumber? STR 31 v7.0
    UnitOfMeasureSetRef? REF UnitOfMeasureSet 31 v7.0
    IsTaxIncluded? BOOL v6.0
    SalesTaxCodeRef? REF SalesTaxCode 3
    choice
      SalesOrPurchase
        Desc? STR 4095
        choice?
          Price PRICE
          PricePercent PERCENT
        AccountRef? REF Account 159
      SalesAndPurchase
        SalesDesc? STR 4095
        SalesPrice? PRICE
        IncomeAccountRef? REF Account 159
        PurchaseDesc? STR 4095
        PurchaseCost? PRICE
        PurchaseTaxCodeRef? REF SalesTaxCode 3 v6.0
        ExpenseAccountRef? REF Account 159
        PrefVendorRef? REF Vendor 41
    ExternalGUID? GUID v8.0
  IncludeRetElement* STR 50 v4.0

request ItemNonInventoryModRq @requestID
  ItemNonInventoryMod
    ListID ID
    EditSequence STR 16
    Name? STR 31
    BarCode? v12.0
      BarCodeValue? STR 50
      AssignEvenIfUsed? BOOL
      AllowOverride? BOOL
    IsActive? BOOL
    ClassRef? REF Class 159 v12.0
    ParentRef? REF ItemNonInventory
    ManufacturerPartNumber? STR 31 v7.0
    UnitOfMeasureSetRef? REF UnitOfMeasureSet 31 v7.0
    ForceUOMChange? BOOL v7.0
    IsTaxIncluded? BOOL v6.0
    SalesTaxCodeRef? REF SalesTaxCode 3
    choice?
      SalesOrPurchaseMod
        Desc? STR 4095
        choice?
          Price PRICE
          PricePercent PERCENT
        AccountRef? REF Account 159 v7.0
        ApplyAccountRefToExistingTxns? BOOL v7.0
      SalesAndPurchaseMod
        SalesDesc? STR 4095
        SalesPrice? PRICE
        IncomeAccountRef? REF Account 159 v7.0
        ApplyIncomeAccountRefToExistingTxns? BOOL v7.0
        PurchaseDesc? STR 4095
        PurchaseCost? PRICE
        PurchaseTaxCodeRef? REF SalesTaxCode 3 v6.0
        ExpenseAccountRef? REF Account 159 v7.0
        ApplyExpenseAccountRefToExistingTxns? BOOL v7.0
        PrefVendorRef? REF Vendor 41
  IncludeRetElement* STR 50 v4.0

request DataExtDefAddRq @requestID v2.0
  DataExtDefAdd
    OwnerID GUID
    DataExtName STR 31
    DataExtType ENUM DataExtType
    AssignToObject* ENUM AssignToObject
    DataExtListRequire? BOOL v12.0
    DataExtTxnRequire? BOOL v12.0
    DataExtFormatString? STR v12.0
  IncludeRetElement* STR 50 v4.0

request DataExtAddRq @requestID v2.0
  DataExtAdd
    OwnerID GUID
    DataExtName STR 31
    choice
      seq
        ListDataExtType ENUM ListDataExtType
        ListObjRef REF ListDataExt 159
      seq
        TxnDataExtType ENUM TxnDataExtType
        TxnID ID @useMacro
        TxnLineID? ID v3.0
      OtherDataExtType ENUM OtherDataExtType
    DataExtValue STR

# The value a DataExtMod or DataExtDel names: its field and object (a transaction by its id; the
# macro DataExtAdd may use is not taken here).
group DataExtValueOf
  OwnerID GUID
  DataExtName STR 31
  choice
    seq
      ListDataExtType ENUM ListDataExtType
      ListObjRef REF ListDataExt 159
    seq
      TxnDataExtType ENUM TxnDataExtType
      TxnID ID
      TxnLineID? ID v3.0
    OtherDataExtType ENUM OtherDataExtType

request DataExtModRq @requestID v2.0
  DataExtMod
    :DataExtValueOf
    DataExtValue STR

request DataExtDelRq @requestID v2.0
  DataExtDel
    :DataExtValueOf

request EstimateAddRq @requestID
  EstimateAdd @defMacro
    CustomerRef REF Customer 209
    ClassRef? REF Class 159
    TemplateRef? REF Template 31 v3.0
    TxnDate? DATE
    RefNumber? STR 11
    BillAddress? :Address
    ShipAddress? :Address v7.0
    IsActive? BOOL v3.0
    PONumber? STR 25
    TermsRef? REF Terms 31
    DueDate? DATE
    SalesRepRef? REF SalesRep 5
    FOB? STR 13
    ItemSalesTaxRef? REF ItemSalesTax 31
    Memo? STR 4095
    CustomerMsgRef? REF CustomerMsg 101
    IsToBeEmailed? BOOL v6.0
    IsTaxIncluded? BOOL v6.0
    CustomerSalesTaxCodeRef? REF SalesTaxCode 3
    Other? STR 29 v6.0
    ExchangeRate? FLOAT v8.0
    ExternalGUID? GUID v9.0
    choice+
      EstimateLineAdd
        ItemRef? REF Item
        Desc? STR 4095
        Quantity? QUAN
        UnitOfMeasure? STR 31 v7.0
        choice?
          Rate PRICE
          RatePercent PERCENT
        ClassRef? REF Class 159
        Amount? AMT
        TaxAmount? AMT v6.1
        OptionForPriceRuleConflict? ENUM OptionForPriceRuleConflict v13.0
        InventorySiteRef? REF InventorySite 31 v10.0
        InventorySiteLocationRef? REF InventorySite 31 v12.0
        SalesTaxCodeRef? REF SalesTaxCode 3
        choice?
          MarkupRate PRICE
          MarkupRatePercent PERCENT
          PriceLevelRef REF PriceLevel 31 v7.0
        OverrideItemAccountRef? REF Account 159 v2.0
        Other1? STR 29 v6.0
        Other2? STR 29 v6.0
        DataExt* :DataExt v5.0
      EstimateLineGroupAdd
        ItemGroupRef REF ItemGroup 31
        Desc? STR
        Quantity? QUAN
        UnitOfMeasure? STR 31 v7.0
        InventorySiteRef? REF InventorySite 31 v10.0
        InventorySiteLocationRef? REF InventorySite 31 v12.0
        DataExt* :DataExt v5.0
  IncludeRetElement* STR 50 v4.0

request PurchaseOrderAddRq @requestID
  PurchaseOrderAdd @defMacro
    VendorRef? REF Vendor 41
    ClassRef? REF Class 159
    choice?
      InventorySiteRef REF InventorySite 31 v10.0
      ShipToEntityRef REF Entity 209
    TemplateRef? REF Template 31 v3.0
    TxnDate? DATE
    RefNumber? STR 11
    VendorAddress? :Address
    ShipAddress? :Address
    TermsRef? REF Terms 31
    DueDate? DATE
    ExpectedDate? DATE
    ShipMethodRef? REF ShipMethod 15
    FOB? STR 13
    Memo? STR 4095
    VendorMsg? STR 99
    IsToBePrinted? BOOL
    IsToBeEmailed? BOOL v6.0
    IsTaxIncluded? BOOL v6.0
    SalesTaxCodeRef? REF SalesTaxCode 3 v6.0
    Other1? STR 25 v6.0
    Other2? STR 29 v6.0
    ExchangeRate? FLOAT v8.0
    ExternalGUID? GUID v9.0
    choice+
      PurchaseOrderLineAdd @defMacro
        ItemRef? REF Item
        ManufacturerPartNumber? STR 31 v7.0
        Desc? STR 4095
        Quantity? QUAN
        UnitOfMeasure? STR 31 v7.0
        Rate? PRICE
        ClassRef? REF Class 159
        Amount? AMT
        TaxAmount? AMT v6.1
        InventorySiteLocationRef? REF InventorySite 31 v12.0
        CustomerRef? REF Customer 209
        ServiceDate? DATE
        SalesTaxCodeRef? REF SalesTaxCode 3 v6.0
        OverrideItemAccountRef? REF Account 159 v2.0
        Other1? STR 29 v6.0
        Other2? STR 29 v6.0
        DataExt* :DataExt v5.0
      PurchaseOrderLineGroupAdd
        ItemGroupRef REF ItemGroup 31
        Desc? STR
        Quantity? QUAN
        UnitOfMeasure? STR 31 v7.0
        ServiceDate? DATE
        InventorySiteLocationRef? REF InventorySite 31 v12.0
        DataExt* :DataExt v5.0
  IncludeRetElement* STR 50 v4.0

group EstimateLineMod
  TxnLineID ID
  ItemRef? REF Item
  Desc? STR 4095
  Quantity? QUAN
  UnitOfMeasure? STR 31 v7.0
  OverrideUOMSetRef? REF UnitOfMeasureSet 31 v7.0
  choice?
    Rate PRICE
    RatePercent PERCENT
  ClassRef? REF Class 159
  Amount? AMT
  TaxAmount? AMT v6.1
  OptionForPriceRuleConflict? ENUM OptionForPriceRuleConflict v13.0
  InventorySiteRef? REF InventorySite 31 v10.0
  InventorySiteLocationRef? REF InventorySite 31 v12.0
  SalesTaxCodeRef? REF SalesTaxCode 3
  choice?
    MarkupRate PRICE
    MarkupRatePercent PERCENT
    PriceLevelRef REF PriceLevel 31 v7.0
  Other1? STR 29 v6.0
  Other2? STR 29 v6.0

group PurchaseOrderLineMod
  TxnLineID ID
  ItemRef? REF Item
  ManufacturerPartNumber? STR 31 v7.0
  Desc? STR 4095
  Quantity? QUAN
  UnitOfMeasure? STR 31 v7.0
  OverrideUOMSetRef? REF UnitOfMeasureSet 31 v7.0
  Rate? PRICE
  ClassRef? REF Class 159
  Amount? AMT
  TaxAmount? AMT v6.1
  InventorySiteLocationRef? REF InventorySite 31 v12.0
  CustomerRef? REF Customer 209
  ServiceDate? DATE
  SalesTaxCodeRef? REF SalesTaxCode 3 v6.0
  IsManuallyClosed? BOOL
  OverrideItemAccountRef? REF Account 159 v2.0
  Other1? STR 29 v6.0
  Other2? STR 29 v6.0

request EstimateModRq @requestID v3.0
  EstimateMod
    TxnID ID
    EditSequence STR 16
    CustomerRef? REF Customer 209
    ClassRef? REF Class 159
    TemplateRef? REF Template 31
    TxnDate? DATE
    RefNumber? STR 11
    BillAddress? :Address
    ShipAddress? :Address v7.0
    IsActive? BOOL
    CreateChangeOrder? BOOL v13.0
    PONumber? STR 25
    TermsRef? REF Terms 31
    DueDate? DATE
    SalesRepRef? REF SalesRep 5
    FOB? STR 13
    ItemSalesTaxRef? REF ItemSalesTax 31
    Memo? STR 4095
    CustomerMsgRef? REF CustomerMsg 101
    IsToBeEmailed? BOOL v6.0
    IsTaxIncluded? BOOL v6.0
    CustomerSalesTaxCodeRef? REF SalesTaxCode 3
    Other? STR 29 v6.0
    ExchangeRate? FLOAT v8.0
    choice*
      EstimateLineMod
        :EstimateLineMod
      EstimateLineGroupMod
        TxnLineID ID
        ItemGroupRef? REF ItemGroup 31
        Quantity? QUAN
        UnitOfMeasure? STR 31 v7.0
        OverrideUOMSetRef? REF UnitOfMeasureSet 31 v7.0
        EstimateLineMod* :EstimateLineMod
  IncludeRetElement* STR 50 v4.0

request PurchaseOrderModRq @requestID v3.0
  PurchaseOrderMod
    TxnID ID
    EditSequence STR 16
    VendorRef? REF Vendor 41
    ClassRef? REF Class 159
    choice?
      InventorySiteRef REF InventorySite 31 v10.0
      ShipToEntityRef REF Entity 209
    TemplateRef? REF Template 31
    TxnDate? DATE
    RefNumber? STR 11
    VendorAddress? :Address
    ShipAddress? :Address
    TermsRef? REF Terms 31
    DueDate? DATE
    ExpectedDate? DATE
    ShipMethodRef? REF ShipMethod 15
    FOB? STR 13
    IsManuallyClosed? BOOL
    Memo? STR 4095
    VendorMsg? STR 99
    IsToBePrinted? BOOL
    IsToBeEmailed? BOOL v6.0
    IsTaxIncluded? BOOL v6.0
    SalesTaxCodeRef? REF SalesTaxCode 3 v6.0
    Other1? STR 25 v6.0
    Other2? STR 29 v6.0
    ExchangeRate? FLOAT v8.0
    choice*
      PurchaseOrderLineMod
        :PurchaseOrderLineMod
      PurchaseOrderLineGroupMod
        TxnLineID ID
        ItemGroupRef? REF ItemGroup 31
        Quantity? QUAN
        UnitOfMeasure? STR 31 v7.0
        OverrideUOMSetRef? REF UnitOfMeasureSet 31 v7.0
        PurchaseOrderLineMod* :PurchaseOrderLineMod
  IncludeRetElement* STR 50 v4.0

request ListDelRq @requestID v1.1
  ListDelType ENUM ListDelType
  ListID ID

request TxnDelRq @requestID v1.1
  TxnDelType ENUM TxnDelType
  TxnID ID

request ItemNonInventoryQueryRq @requestID @metaData=MetaData @iterator=Iterator @iteratorID
  choice?
    ListID+ ID
    FullName+ STR
    seq
      :ListFilter
      ClassFilter? :ClassFilter v12.0
  :ListQueryTail

request EstimateQueryRq @requestID @metaData=MetaData @iterator=Iterator @iteratorID
  :TxnQuery

request PurchaseOrderQueryRq @requestID @metaData=MetaData @iterator=Iterator @iteratorID
  :TxnQuery

request AccountQueryRq @requestID @metaData=MetaData
  choice?
    ListID+ ID
    FullName+ STR
    seq
      :ListFilter
      AccountType* ENUM AccountType
      CurrencyFilter? :CurrencyFilter v8.0
  :ListQueryTail

request CustomerQueryRq @requestID @metaData=MetaData @iterator=Iterator @iteratorID
  choice?
    ListID+ ID
    FullName+ STR
    seq
      :ListFilter
      TotalBalanceFilter?
        Operator ENUM Operator
        Amount AMT
      CurrencyFilter? :CurrencyFilter v8.0
      ClassFilter? :ClassFilter v12.0
  :ListQueryTail

request VendorQueryRq @requestID @metaData=MetaData @iterator=Iterator @iteratorID
  choice?
    ListID+ ID
    FullName+ STR
    seq
      :ListFilter
      TotalBalanceFilter?
        Operator ENUM Operator
        Amount AMT
      CurrencyFilter? :CurrencyFilter v8.0
      ClassFilter? :ClassFilter v12.0
  :ListQueryTail

request ItemSalesTaxQueryRq @requestID @metaData=MetaData @iterator=Iterator @iteratorID
  choice?
    ListID+ ID
    FullName+ STR
    seq
      :ListFilter
      ClassFilter? :ClassFilter v12.0
  :ListQueryTail
)";

// One line of rulesText that is neither blank nor a comment, together with the lines indented
// under it.
struct Line
{
    // Depth in two-space steps. "  Addr1? STR 41" is 1, and a line with six leading spaces is 3.
    int indent = 0;
    // The line's words, split on spaces. The first is a keyword (enum, group, request), a particle
    // name with its occurrence suffix, choice or seq, or ":Group".
    QStringList tokens;
    QList<Line> children;
};

// Builds the indentation tree of the rules text.
QList<Line> readLines(const QString &text)
{
    // Top-level lines: the enum, group and request definitions.
    QList<Line> roots;
    // stack[d] points to the last line read at depth d. Entries deeper than the new line's parent
    // are dropped before any list grows. Appending to parent->children can move only that list's
    // elements, and no pointer to them remains on the stack, so every pointer still held stays
    // valid.
    QList<Line *> stack; // the open line of each depth
    for (const QString &raw : text.split(QLatin1Char('\n'))) {
        const QString trimmed = raw.trimmed();
        // Blank lines and lines starting with '#' are skipped, so comments may sit between
        // definitions.
        if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char('#')))
            continue;
        Line line;
        // The index of the first nonblank character counts the leading spaces. Halving maps two
        // spaces to one level; an odd count rounds down.
        line.indent = int(raw.indexOf(trimmed.at(0))) / 2;
        line.tokens = trimmed.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (line.indent == 0) {
            roots.append(line);
            // A top-level line starts a new tree, and the stack restarts with it alone.
            // roots.append may move earlier roots, but no pointer to them is kept.
            stack = {&roots.last()};
            continue;
        }
        // A line may be at most one level deeper than the line before it. The check is active only
        // in debug builds.
        Q_ASSERT(line.indent <= stack.size());
        // Truncates the stack to the parent's depth. After a depth-3 line, a depth-1 line keeps
        // only the root and becomes its child.
        stack.resize(line.indent);
        Line *parent = stack.last();
        parent->children.append(line);
        // The new line becomes the open line of its depth, so deeper lines that follow nest under
        // it.
        stack.append(&parent->children.last());
    }
    return roots;
}

// Parses rulesText in a single pass into enumerations, groups and request rules. Names are
// resolved as lines are read, so an enum or group must appear above the first line that uses it.
class RuleBuilder
{
public:
    explicit RuleBuilder(const QString &text)
    {
        for (const Line &line : readLines(text)) {
            // tokens is never empty for a kept line, so keyword is always set. name is empty only
            // on a one-word line.
            const QString keyword = line.tokens.value(0);
            const QString name = line.tokens.value(1);
            if (keyword == QLatin1String("enum")) {
                // The values after the name, then every word of the indented continuation lines.
                // AccountType's values span three lines this way.
                QStringList values = line.tokens.mid(2);
                for (const Line &more : line.children)
                    values += more.tokens;
                // insert replaces an earlier enumeration of the same name.
                m_enumerations.insert(name, values);
            } else if (keyword == QLatin1String("group")) {
                // The group is stored fully expanded: its own ":Group" lines are resolved now, and
                // each later use copies these particles.
                m_groups.insert(name, particles(line.children));
            } else if (keyword == QLatin1String("request")) {
                // The request line becomes the root particle, named like "AccountAddRq", carrying
                // its attributes, version and children.
                Particle rule = element(line);
                m_requests.insert(rule.name, rule);
                // Keeps the text order of the requests, which the hash does not.
                m_order.append(rule.name);
            } else {
                // qFatal aborts the process. Because rules() builds the table on first use, a
                // malformed rules text stops the program at the first rule lookup.
                qFatal("sandbox rules: unknown line '%s'", qPrintable(line.tokens.join(u' ')));
            }
        }
    }

    // Request name to root particle. It is never changed after construction, so the pointers
    // requestRule returns into it stay valid.
    QHash<QString, Particle> m_requests;
    // Request names in the order of their lines in rulesText.
    QStringList m_order;

private:
    // Turns lines into sibling particles, splicing ":Group" lines in place. For example, "
    // :PersonName" adds Salutation through Suffix as siblings of the fields around it.
    QList<Particle> particles(const QList<Line> &lines)
    {
        QList<Particle> result;
        for (const Line &line : lines) {
            const QString first = line.tokens.first();
            if (first.startsWith(QLatin1Char(':')))
                result += group(first.mid(1));
            else
                result.append(element(line));
        }
        return result;
    }

    // Returns a copy of the group's expanded particles. An unknown name aborts, which includes a
    // group defined only further down.
    QList<Particle> group(const QString &name)
    {
        if (!m_groups.contains(name))
            qFatal("sandbox rules: unknown group '%s'", qPrintable(name));
        return m_groups.value(name);
    }

    // Strips the occurrence suffix from name and sets the bounds. "X?" sets minOccurs 0, "X+" sets
    // maxOccurs -1 (no limit), "X*" sets 0 and -1, and "X*50" sets 0 and 50. Bounds not mentioned
    // keep Particle's defaults. '*' is found anywhere in the word; '?' and '+' only at the end.
    static void readOccurrence(QString &name, Particle &particle)
    {
        const qsizetype star = name.indexOf(QLatin1Char('*'));
        if (star >= 0) {
            particle.minOccurs = 0;
            const QString bound = name.mid(star + 1);
            // "ShipToAddress*50" gives 50, "Contacts*" gives -1, and "AdditionalContactRef*5"
            // gives 5.
            particle.maxOccurs = bound.isEmpty() ? -1 : bound.toInt();
            name.truncate(star);
        } else if (name.endsWith(QLatin1Char('?'))) {
            particle.minOccurs = 0;
            name.chop(1);
        } else if (name.endsWith(QLatin1Char('+'))) {
            particle.maxOccurs = -1;
            name.chop(1);
        }
    }

    // Builds one particle from a line. The steps run in order: occurrence suffix, choice or seq,
    // name, then each token as an attribute, a version or a type argument, and finally the type's
    // settings and children.
    Particle element(const Line &line)
    {
        Particle particle;
        QStringList tokens = line.tokens;
        // A request line starts with its keyword. Dropping it lets the line be parsed like any
        // element.
        if (tokens.first() == QLatin1String("request"))
            tokens.removeFirst();
        QString name = tokens.takeFirst();
        readOccurrence(name, particle);
        // choice and seq lines are unnamed groupings. Only kind, bounds and children are set, and
        // any further tokens on the line are ignored. For example, "choice+" gives a choice with
        // maxOccurs -1.
        if (name == QLatin1String("choice") || name == QLatin1String("seq")) {
            particle.kind = name == QLatin1String("choice") ? Particle::Kind::Choice
                                                            : Particle::Kind::Sequence;
            particle.children = particles(line.children);
            return particle;
        }
        particle.name = name;

        QStringList arguments;
        for (const QString &token : tokens) {
            // Reads "@name[!][=Enum]". For example, "@metaData=MetaData" gives an attribute
            // metaData limited to the MetaData values and not required, while "@requestID" has no
            // value list. The "=" part is cut first, so a "!" written just before it is still
            // seen.
            if (token.startsWith(QLatin1Char('@'))) {
                AttributeRule attribute;
                QString spec = token.mid(1);
                const qsizetype equals = spec.indexOf(QLatin1Char('='));
                if (equals >= 0) {
                    // An enumeration name not defined above leaves values empty, with no error.
                    attribute.values = m_enumerations.value(spec.mid(equals + 1));
                    spec.truncate(equals);
                }
                if (spec.endsWith(QLatin1Char('!'))) {
                    attribute.required = true;
                    spec.chop(1);
                }
                attribute.name = spec;
                particle.attributes.append(attribute);
            } else if (token.size() > 1 && token.at(0) == QLatin1Char('v')
                       && token.at(1).isDigit()) {
                particle.sinceVersion = versionNumber(token.mid(1));
            } else {
                // What remains, in order, is the type word and its arguments.
                arguments.append(token);
            }
        }

        const QString type = arguments.value(0);
        // With no type, the content is the indented lines, as for "CustomerAdd" or "BarCode?", or
        // the line is a request. A line with neither children nor attributes aborts.
        if (type.isEmpty()) {
            if (line.children.isEmpty() && particle.attributes.isEmpty())
                qFatal("sandbox rules: element '%s' has no type", qPrintable(name));
            particle.children = particles(line.children);
        } else if (type.startsWith(QLatin1Char(':'))) {
            particle.children = group(type.mid(1));
        } else if (type == QLatin1String("REF")) {
            particle.referenceList = arguments.value(1);
            Particle listId;
            listId.name = QStringLiteral("ListID");
            listId.minOccurs = 0;
            listId.type = ValueType::Id;
            Particle fullName;
            fullName.name = QStringLiteral("FullName");
            fullName.minOccurs = 0;
            fullName.type = ValueType::String;
            fullName.maxLength = arguments.value(2).toInt();
            particle.children = {listId, fullName};
        } else {
            // Maps each type keyword to its ValueType. The table is built once.
            static const QHash<QString, ValueType> types = {
                {QStringLiteral("STR"), ValueType::String},
                {QStringLiteral("ID"), ValueType::Id},
                {QStringLiteral("BOOL"), ValueType::Bool},
                {QStringLiteral("DATE"), ValueType::Date},
                {QStringLiteral("DATETIME"), ValueType::DateTime},
                {QStringLiteral("AMT"), ValueType::Amount},
                {QStringLiteral("PRICE"), ValueType::Price},
                {QStringLiteral("QUAN"), ValueType::Quantity},
                {QStringLiteral("PERCENT"), ValueType::Percent},
                {QStringLiteral("INT"), ValueType::Integer},
                {QStringLiteral("FLOAT"), ValueType::Float},
                {QStringLiteral("GUID"), ValueType::Guid},
                {QStringLiteral("ENUM"), ValueType::Enumeration},
            };
            // A misspelled type word in the rules aborts rather than yielding a default type.
            if (!types.contains(type))
                qFatal("sandbox rules: unknown type '%s'", qPrintable(type));
            particle.type = types.value(type);
            if (particle.type == ValueType::String) {
                // The optional length: "Name STR 41" gives 41, and "Suffix? STR" gives 0.
                particle.maxLength = arguments.value(1).toInt();
            } else if (particle.type == ValueType::Integer) {
                // "ExpirationMonth? INT 1 12" sets minimum 1 and maximum 12. "MaxReturned? INT 1"
                // sets only a minimum, and "ExpirationYear? INT" sets neither.
                if (arguments.size() > 1) {
                    particle.hasMinimum = true;
                    particle.minimum = arguments.at(1).toLongLong();
                }
                if (arguments.size() > 2) {
                    particle.hasMaximum = true;
                    particle.maximum = arguments.at(2).toLongLong();
                }
            } else if (particle.type == ValueType::Enumeration) {
                // The enumeration must be defined above and have at least one value; otherwise
                // parsing aborts.
                particle.enumeration = m_enumerations.value(arguments.value(1));
                if (particle.enumeration.isEmpty())
                    qFatal("sandbox rules: unknown enumeration '%s'",
                           qPrintable(arguments.value(1)));
            }
        }
        return particle;
    }

    QHash<QString, QStringList> m_enumerations;
    QHash<QString, QList<Particle>> m_groups;
};

// Built on the first call and kept for the life of the process. C++ runs a function-local static's
// initialisation once, even when several threads call this at the same time.
const RuleBuilder &rules()
{
    static const RuleBuilder builder(QString::fromLatin1(rulesText));
    return builder;
}

} // namespace

// "16.0" gives 1600, "6.1" gives 601 and "2" gives 200. As long as minor parts stay below 100,
// comparing these integers compares versions.
int versionNumber(const QString &versionText)
{
    const qsizetype point = versionText.indexOf(QLatin1Char('.'));
    if (point < 0)
        return versionText.toInt() * 100;
    return versionText.left(point).toInt() * 100 + versionText.mid(point + 1).toInt();
}

// The seven versions up to 4.1, then 5.0 through 16.0: nineteen strings in all, oldest first.
const QStringList &supportedVersions()
{
    static const QStringList versions = [] {
        QStringList list = {QStringLiteral("1.0"),
                            QStringLiteral("1.1"),
                            QStringLiteral("2.0"),
                            QStringLiteral("2.1"),
                            QStringLiteral("3.0"),
                            QStringLiteral("4.0"),
                            QStringLiteral("4.1")};
        // Produces "5.0", "6.0", ... "16.0"; no minor versions are listed from 5 on.
        for (int major = 5; major <= 16; ++major)
            list.append(QStringLiteral("%1.0").arg(major));
        return list;
    }();
    return versions;
}

// Returns nullptr for a request type with no rule. Otherwise the pointer refers into the static
// table.
const Particle *requestRule(const QString &requestName)
{
    const auto &requests = rules().m_requests;
    const auto found = requests.constFind(requestName);
    return found == requests.constEnd() ? nullptr : &found.value();
}

// Returns a copy of the names, in rulesText order.
QStringList ruledRequests()
{
    return rules().m_order;
}

namespace {

// A decimal as the schema's patterns for amounts and prices have it: empty, or an optional sign,
// one to wholeDigits digits and, optionally, a point and fractionMinimum to fractionMaximum
// digits. Like the pattern's "$", one line feed may end it.
bool isDecimal(QStringView text, int wholeDigits, int fractionMinimum, int fractionMaximum)
{
    // Only one trailing line feed is removed, so "12\n\n" still fails at the second.
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    // Empty text passes for every decimal type.
    if (text.isEmpty())
        return true;
    // Only ASCII digits count. QChar::isDigit would also accept digits from other scripts.
    const auto isDigit = [](QChar character) {
        return character >= QLatin1Char('0') && character <= QLatin1Char('9');
    };
    qsizetype at = 0;
    // At most one leading sign. "+-1" fails because no whole digit follows the first sign.
    if (text.at(0) == QLatin1Char('+') || text.at(0) == QLatin1Char('-'))
        ++at;
    const qsizetype wholeStart = at;
    while (at < text.size() && isDigit(text.at(at)))
        ++at;
    const qsizetype whole = at - wholeStart;
    // At least one whole digit is needed, so ".5" fails. For an amount, more than 13 whole digits
    // fail.
    if (whole < 1 || whole > wholeDigits)
        return false;
    // A number without a point is accepted here.
    if (at == text.size())
        return true;
    if (text.at(at) != QLatin1Char('.'))
        return false;
    const qsizetype fractionStart = ++at;
    while (at < text.size() && isDigit(text.at(at)))
        ++at;
    const qsizetype fraction = at - fractionStart;
    // Example trace: "-123.45" as an amount skips the sign, counts 3 whole digits, passes the
    // point, then counts 2 fraction digits, so it is true. "1.5" as an amount has 1 fraction
    // digit, below the minimum of 2, so it is false. "1." fails for every caller, since every
    // minimum is at least 1.
    return at == text.size() && fraction >= fractionMinimum && fraction <= fractionMaximum;
}

} // namespace

bool isValidValue(ValueType type, const QString &text)
{
    // Strings (most values) take any text; nothing is collapsed for them.
    if (type == ValueType::Complex || type == ValueType::String || type == ValueType::Enumeration)
        return true;
    // Amounts, prices, quantities and percentages (most of the rest) are plain strings that
    // must match as they stand; they are read here without a pattern.
    switch (type) {
    // Amounts allow up to 13 whole digits and exactly two decimals.
    case ValueType::Amount:
        return isDecimal(text, 13, 2, 2);
    case ValueType::Price:
    case ValueType::Quantity:
    case ValueType::Percent:
        // Prices, quantities and percentages allow up to 10 whole digits and, when a point is
        // given, one to five decimals. "12.5" and "12" both pass.
        return isDecimal(text, 10, 1, 5);
    default:
        break;
    }
    // Boolean, date, date-time and integer values are whitespace-collapsed by the schema; the
    // pattern types are plain strings and must match as they stand.
    const QString collapsed = text.simplified();
    switch (type) {
    case ValueType::Complex:
    case ValueType::String:
    case ValueType::Enumeration:
        return true;
    case ValueType::Id:
        // At most 36 characters, counted as code points, so a character outside the BMP counts
        // once. The characters themselves are not checked.
        return text.toUcs4().size() <= 36;
    case ValueType::Bool:
        // Empty text is allowed, while "TRUE" and "yes" are not.
        return collapsed.isEmpty() || collapsed == QLatin1String("true")
            || collapsed == QLatin1String("false") || collapsed == QLatin1String("1")
            || collapsed == QLatin1String("0");
    case ValueType::Date: {
        if (collapsed.isEmpty())
            return true;
        // A year of four or more digits with an optional minus sign, a two-digit month and day,
        // and an optional zone: Z or ±hh:mm up to 14:00.
        static const QRegularExpression pattern(QStringLiteral(
            R"(^(-?[0-9]{4,})-([0-9]{2})-([0-9]{2})(Z|[+-](?:(?:0[0-9]|1[0-3]):[0-5][0-9]|14:00))?$)"));
        const QRegularExpressionMatch match = pattern.match(collapsed);
        if (!match.hasMatch())
            return false;
        const int year = match.captured(1).toInt();
        const int month = match.captured(2).toInt();
        const int day = match.captured(3).toInt();
        // The schema's calendar has leap years like the Gregorian one; year 0 does not exist.
        return year != 0 && QDate::isValid(year > 0 ? year : year + 1, month, day);
    }
    case ValueType::DateTime: {
        if (collapsed.isEmpty())
            return true;
        // A year, then a month and day of one or two digits, then an optional T time. Minutes,
        // seconds and the ±hh:mm offset may each appear only after the part before them.
        static const QRegularExpression pattern(QStringLiteral(
            R"(^[0-9]{4}-[0-9]{1,2}-[0-9]{1,2}(T[0-9]{1,2}(:[0-9]{1,2}(:[0-9]{1,2}([+-][0-9]{1,2}:[0-9]{1,2})?)?)?)?$)"));
        return pattern.match(text).hasMatch();
    }
    case ValueType::Amount:
    case ValueType::Price:
    case ValueType::Quantity:
    case ValueType::Percent:
        // These cases are repeated in the switch but were already answered before it.
        return true; // read above
    case ValueType::Integer: {
        // Empty text fails here, unlike for Bool, Date and Float. A rule's minimum and maximum are
        // not checked by this function.
        static const QRegularExpression pattern(QStringLiteral(R"(^[+-]?[0-9]+$)"));
        return pattern.match(collapsed).hasMatch();
    }
    case ValueType::Float: {
        if (collapsed.isEmpty())
            return true;
        // Accepts "5", "5.", ".5" and "-5.25", each with an optional sign. Exponents are not
        // accepted.
        static const QRegularExpression pattern(
            QStringLiteral(R"(^[+-]?([0-9]+(\.[0-9]*)?|\.[0-9]+)$)"));
        return pattern.match(collapsed).hasMatch();
    }
    case ValueType::Guid: {
        // Either "0" or a braced GUID in 8-4-4-4-12 hex groups, in either letter case. text is not
        // collapsed here, so surrounding whitespace fails.
        static const QRegularExpression pattern(
            QStringLiteral(R"(^(0|\{[0-9a-fA-F]{8}(-[0-9a-fA-F]{4}){3}-[0-9a-fA-F]{12}\})$)"));
        return pattern.match(text).hasMatch();
    }
    }
    // Reached only for a type that no case above names.
    return false;
}

bool isConvertedPerRequest(ValueType type)
{
    // Returns true for Bool, Date and the four decimal types, and false for every other type,
    // including DateTime, Integer, Float, Id and Guid.
    switch (type) {
    case ValueType::Bool:
    case ValueType::Date:
    case ValueType::Amount:
    case ValueType::Price:
    case ValueType::Quantity:
    case ValueType::Percent:
        return true;
    default:
        return false;
    }
}

} // namespace processor::sandbox
