// SPDX-License-Identifier: GPL-3.0-or-later
#include "jobgenerator.h"

#include "common/windows1252.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <array>

namespace bench {

namespace {

// splitmix64: a few lines, and the same numbers everywhere (the standard library's
// distributions differ between implementations).
class Random
{
public:
    // The whole sequence follows from the seed, so one seed always gives the same job bytes.
    explicit Random(quint64 seed)
        : m_state(seed)
    {}

    // Each call advances the state by a fixed step and mixes the result, so every draw below
    // consumes exactly one value of the sequence.
    quint64 next()
    {
        quint64 z = (m_state += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    // A whole number from first to last, both included.
    int between(int first, int last) { return first + int(next() % quint64(last - first + 1)); }
    // Draws 1 to 100 and compares: for example chance(12) holds for 12 of the 100 values; every
    // call consumes one draw, even when percent is 0 or 100.
    bool chance(int percent) { return between(1, 100) <= percent; }
    template<typename List>
    const auto &pick(const List &list)
    {
        return list[between(0, int(std::size(list)) - 1)];
    }

private:
    quint64 m_state;
};

// 20 first words times 12 trade words give 240 names, more than the 60 vendors at most that
// generateJob draws, so its loop of distinct names always ends.
const std::array vendorFirstWords
    = {"Prairie",       "Midwest",     "Lincoln",    "Bright Spark", "Heartland",
       "Riverbend",     "Oak Hollow",  "Summit",     "Keystone",     "Lakeshore",
       "Granite State", "Cedar Point", "Northfield", "Blue Ridge",   "Ironwood",
       "Sterling",      "Pioneer",     "Café",       "Three Rivers", "Sangamon"};
const std::array vendorTrades = {"Lumber & Supply",
                                 "Cabinet Co.",
                                 "Plumbing Supply",
                                 "Electric",
                                 "Countertops",
                                 "Roofing",
                                 "Drywall Inc.",
                                 "Tile & Stone",
                                 "Paint Co.",
                                 "HVAC Services",
                                 "Glass & Mirror",
                                 "Flooring"};

struct Material
{
    const char *name;        // at most 24 characters, so that a variant suffix still fits 31
    const char *description; // may hold inch marks as "" followed by a blank, "x" or ", "
    const char *unit;
    // Each line's cost in cents is drawn from lowestCents to highestCents, both included.
    int lowestCents;
    int highestCents;
};

struct Trade
{
    // Prefix of every cost code in the trade: "06-100" on a group leader, "06-900" on labour, and
    // "06-110" to "06-890" on materials.
    const char *costDivision;
    // A group leader's item is this name followed by the group number, such as "Framing 7".
    const char *groupName;
    const char *groupDescription;
    // Exactly six materials a trade, picked evenly by Random::pick.
    std::array<Material, 6> materials;
    // Every group's last line uses this name; "(2)", "(3)" and so on are appended when a group
    // holds it more than once.
    const char *labourName;
    const char *labourDescription;
};

// Eight trades; divisions repeat (three trades use "09" and two use "12"), so equal cost codes can
// come from different trades.
const std::array<Trade, 8> trades = {{
    {"06",
     "Framing",
     "Wall framing and blocking per plan",
     {{{"2x4 Stud 92-5/8", "2\"\"x4\"\" x 92-5/8\"\" stud, kiln dried, SPF #2", "EA", 350, 650},
       {"2x6 Plate 16ft", "2\"\"x6\"\" x 16' plate stock, pressure treated for sill", "EA", 1400, 2600},
       {"LVL Header 1-3/4x11-7/8",
        "1-3/4\"\" x 11-7/8\"\" LVL header, cut to length on site",
        "LF",
        900,
        1600},
       {"OSB Sheathing 7/16", "7/16\"\" OSB wall sheathing, 4' x 8', APA rated", "SH", 1800, 3400},
       {"Framing Nails 16d", "16d sinker nails, 50 lb box – vinyl coated", "BX", 6500, 9800},
       {"Construction Adhesive",
        "Construction adhesive, 28 oz tube, subfloor grade",
        "EA",
        600,
        1100}}},
     "Framing Labor",
     "Framing crew, lead carpenter and helper, per hour on site"},
    {"09",
     "Drywall",
     "Hang, tape and finish drywall to level 4",
     {{{"1/2 Drywall 4x8", "1/2\"\" drywall sheet, 4' x 8', tapered edges", "SH", 1200, 1900},
       {"5/8 Type X 4x12", "5/8\"\" type X fire-rated drywall, 4' x 12'", "SH", 2200, 3300},
       {"Joint Compound", "All-purpose joint compound, 4.5 gal pail", "EA", 1600, 2400},
       {"Paper Tape 500ft", "Paper joint tape, 2-1/16\"\" x 500' roll", "EA", 450, 800},
       {"Corner Bead 8ft", "Metal corner bead, 1-1/4\"\" x 8', galvanized", "EA", 300, 600},
       {"Drywall Screws 1-1/4",
        "1-1/4\"\" coarse thread drywall screws, 25 lb box",
        "BX",
        5500,
        8200}}},
     "Drywall Labor",
     "Drywall hanging and finishing crew, per hour"},
    {"12",
     "Cabinets",
     "Shaker style cabinets, painted white, soft-close throughout",
     {{{"Base Cabinet 36",
        "36\"\" base cabinet, soft-close drawers, ½ overlay doors",
        "EA",
        28000,
        46000},
       {"Wall Cabinet 30x42",
        "30\"\" x 42\"\" wall cabinet, two adjustable shelves",
        "EA",
        24000,
        39000},
       {"Tall Pantry 24x84",
        "24\"\" x 84\"\" tall pantry cabinet with roll-out trays",
        "EA",
        98000,
        165000},
       {"Sink Base 36", "36\"\" sink base, false drawer front, floor liner", "EA", 26000, 41000},
       {"Filler Strip 3x30", "3\"\" x 30\"\" filler strip, painted to match", "EA", 2500, 4500},
       {"Crown Molding 8ft",
        "Crown molding, 8' length, painted to match the boxes",
        "EA",
        4500,
        7800}}},
     "Cabinet Install",
     "Cabinet installation, leveling and hardware, per hour"},
    {"12",
     "Countertops",
     "Quartz countertops with eased edge and undermount sink",
     {{{"Quartz Slab 3cm", "Calacatta quartz, 3cm, eased edge, templated on site", "EA", 98000, 185000},
       {"Backsplash 4in", "4\"\" quartz backsplash, matching the slab", "LF", 2800, 4500},
       {"Sink Cutout", "Cutout and polish for undermount sink", "EA", 15000, 24000},
       {"Cooktop Cutout", "Cutout for 30\"\" cooktop, radius corners", "EA", 12000, 19000},
       {"Seam Fill", "Color-matched seam fill and polish – per seam", "EA", 6000, 9500},
       {"Support Bracket 12", "12\"\" hidden countertop support bracket, steel", "EA", 2800, 4600}}},
     "Countertop Install",
     "Countertop setting crew, two installers"},
    {"22",
     "Plumbing",
     "Kitchen and bath plumbing rough-in and trim",
     {{{"Faucet Pull-Down",
        "Pull-down kitchen faucet, brushed nickel, single handle",
        "EA",
        18000,
        32000},
       {"PEX Pipe 1/2 100ft", "1/2\"\" PEX-A tubing, 100' coil, red", "EA", 4200, 6900},
       {"Shutoff Valve 1/2", "1/2\"\" x 3/8\"\" quarter-turn angle stop, chrome", "EA", 900, 1600},
       {"P-Trap 1-1/2", "1-1/2\"\" PVC P-trap with cleanout", "EA", 700, 1300},
       {"Garbage Disposal 3/4HP", "3/4 HP garbage disposal, continuous feed", "EA", 14000, 23000},
       {"Water Heater 50gal",
        "50 gal gas water heater, 40,000 BTU, 6 year warranty",
        "EA",
        62000,
        98000}}},
     "Plumber Labor",
     "Licensed plumber, rough-in and trim, per hour"},
    {"26",
     "Electrical",
     "Kitchen circuits, lighting and devices",
     {{{"LED Recessed Light 6", "6\"\" LED recessed light, 3000K, IC rated", "EA", 1900, 3400},
       {"GFCI Outlet 20A", "20A GFCI outlet, white, tamper resistant", "EA", 1500, 2600},
       {"Romex 12-2 250ft", "12-2 NM-B cable with ground, 250' roll", "EA", 9500, 14500},
       {"Breaker 20A AFCI", "20A single pole AFCI breaker", "EA", 3800, 5600},
       {"Under Cabinet LED 24",
        "24\"\" under-cabinet LED strip, hardwired, dimmable",
        "EA",
        4500,
        7800},
       {"Switch Dimmer", "Single pole LED dimmer switch, 600W", "EA", 1800, 3200}}},
     "Electrician Labor",
     "Licensed electrician, per hour, permit included"},
    {"09",
     "Tile",
     "Floor and backsplash tile, set and grouted",
     {{{"Porcelain Tile 12x24",
        "12\"\" x 24\"\" porcelain floor tile, matte, rectified",
        "SF",
        350,
        800},
       {"Subway Tile 3x6", "3\"\" x 6\"\" ceramic subway tile, glossy white", "SF", 250, 600},
       {"Thinset 50lb", "Polymer-modified thinset mortar, 50 lb bag", "EA", 2200, 3600},
       {"Grout Sanded 25lb", "Sanded grout, 25 lb bag, color to be selected", "EA", 1900, 2900},
       {"Backer Board 1/2", "1/2\"\" cement backer board, 3' x 5'", "SH", 1300, 2100},
       {"Schluter Edge 8ft", "Metal edge trim, 3/8\"\" x 8', brushed stainless", "EA", 2400, 3900}}},
     "Tile Setter Labor",
     "Tile setter, per hour, includes layout and cleanup"},
    {"09",
     "Painting",
     "Prime and paint walls, ceilings and trim",
     {{{"Primer 5gal", "Drywall primer, 5 gal pail, low VOC", "EA", 8500, 12900},
       {"Wall Paint Eggshell", "Interior eggshell, 1 gal, tinted to selection", "GAL", 3800, 5900},
       {"Trim Paint Semi-Gloss", "Semi-gloss enamel for trim, 1 gal", "GAL", 4200, 6800},
       {"Caulk Paintable", "Paintable acrylic caulk, 10.1 oz tube", "EA", 350, 700},
       {"Masking Tape 2in", "2\"\" painter's tape, 60 yd roll", "EA", 650, 1100},
       {"Drop Cloth 9x12", "9' x 12' canvas drop cloth", "EA", 1800, 2900}}},
     "Painter Labor",
     "Painter, per hour, two coats at 70°F or above"},
}};

// Two of the eight tails are empty, so a quarter of material descriptions get no tail.
const std::array descriptionTails = {"",
                                     "",
                                     ", per plan sheet A-3",
                                     ", installed per manufacturer's instructions",
                                     "; includes fasteners, adhesive and haul-away of packaging",
                                     ", verify field dimensions before ordering",
                                     " – match existing where visible",
                                     ", owner to approve sample before install"};

// Adds no escaping, so any quote inside text must already be doubled, as the material
// descriptions' inch marks are.
QString quoted(const QString &text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

// Cents as the estimating program writes a price: 4.15, or "1,250.00" from a thousand on.
QString priceText(qint64 cents)
{
    // For example 415 cents gives whole "4" and fraction "15", so "4.15" without quotes.
    const QString whole = QString::number(cents / 100);
    // Pads the cents to two digits: 405 gives "05", so "4.05".
    const QString fraction = QStringLiteral("%1").arg(cents % 100, 2, 10, QLatin1Char('0'));
    // Below a thousand there is no comma, so the text needs no quotes.
    if (whole.size() <= 3)
        return whole + QLatin1Char('.') + fraction;
    QString grouped;
    for (qsizetype index = 0; index < whole.size(); ++index) {
        // A comma goes before each digit whose remaining count is a multiple of three: 125000
        // cents gives "1250", then "1,250", returned as the quoted "1,250.00" so the comma does
        // not split the field.
        if (index > 0 && (whole.size() - index) % 3 == 0)
            grouped += QLatin1Char(',');
        grouped += whole.at(index);
    }
    return quoted(grouped + QLatin1Char('.') + fraction);
}

struct DetailLine
{
    // Counts from 1 across the whole job, group leaders included.
    int number = 0;
    QString costCode;
    QString vendor;
    // Labour lines fill either this or item, never both; other lines use item only.
    QString alternativeItem;
    QString item;
    // Written as "B" in column 10; other lines leave that column empty.
    bool groupLeader = false;
    // Written as "Y" or "N" in column 12.
    bool taxable = false;
    // Kept as text and written unquoted, such as "12" or "7.5".
    QString quantity;
    QString unit;
    qint64 costCents = 0;
    qint64 priceCents = 0;
    QString description;
};

// Writes 30 fields: "D" at column 0, the number at 1, cost code at 2, vendor at 5, alternative
// item at 6, item at 7, leader flag at 10, taxable flag at 12, quantity at 14, unit at 15, cost at
// 17, price at 18, ten empty columns 19 to 28 and the description at 29; largeJobSettings maps its
// custom fields to columns 2 and 15 of this layout.
QString detailRecord(const DetailLine &line)
{
    QStringList fields;
    fields << QStringLiteral("D") << QString::number(line.number) << quoted(line.costCode)
           << quoted(QString()) << quoted(QString()) << quoted(line.vendor)
           << quoted(line.alternativeItem) << quoted(line.item) << quoted(QString())
           << quoted(QString()) << quoted(line.groupLeader ? QStringLiteral("B") : QString())
           << quoted(QString()) << quoted(line.taxable ? QStringLiteral("Y") : QStringLiteral("N"))
           << quoted(QString()) << line.quantity << quoted(line.unit) << quoted(QString())
           << priceText(line.costCents) << priceText(line.priceCents);
    // Columns 19 to 28 are empty quoted fields, which keeps the description at column 29.
    for (int column = 19; column < 29; ++column)
        fields << quoted(QString());
    fields << quoted(line.description);
    return fields.join(QLatin1Char(','));
}

} // namespace

QByteArray generateJob(int detailLines, quint64 seed)
{
    // Every random choice below draws from this one generator in a fixed order, so any added,
    // removed or reordered draw changes every later value of the job.
    Random random(seed);

    // Distinct vendor names: every first word at most once per trade word.
    const int vendorCount = random.between(20, 60);
    // Names are kept in the order drawn; the set only answers whether a name has already been
    // taken.
    QStringList vendors;
    QSet<QString> vendorNames;
    // A duplicate draw is thrown away but its two draws still count, moving every later value of
    // the job.
    while (vendors.size() < vendorCount) {
        const QString name = QString::fromUtf8(random.pick(vendorFirstWords)) + QLatin1Char(' ')
            + QString::fromUtf8(random.pick(vendorTrades));
        if (!vendorNames.contains(name)) {
            vendorNames.insert(name);
            vendors.append(name);
        }
    }

    const QString lineEnd = QStringLiteral("\r\n");
    QString text;
    // An estimate of about 260 characters a detail line, plus room for the header and trailer, so
    // the text seldom reallocates.
    text.reserve(qsizetype(detailLines) * 260 + 1024);
    // The header's only random field is its four-digit number, drawn after the vendors.
    text += QStringLiteral(
                "M,\"%1\",\"11/30/2026\",\"Lakeview Medical Office Build-Out\",\"2200 Wabash "
                "Ave\",\"Suite 300\",\"Springfield\",\"IL\",\"62704\",\"Dana Ruiz\",\"Tenant "
                "Improvement\",\"Commercial\",\"30\",\"Net 30\",\"0.00\",\"0.00\",\"2027-03-15\","
                "\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\"")
                .arg(random.between(1000, 9999))
        + lineEnd;

    // Detail lines written so far, across all groups; the loop stops when it reaches detailLines.
    int number = 0;
    int group = 0;
    while (number < detailLines) {
        ++group;
        const Trade &trade = trades[random.between(0, int(trades.size()) - 1)];
        const QString vendor = vendors.at(random.between(0, int(vendors.size()) - 1));
        // The last group is cut to what is left: with 500 lines, 495 written and a draw of 12, the
        // group holds 5 lines.
        const int groupSize = qMin(random.between(5, 20), detailLines - number);

        DetailLine leader;
        // The leader counts as one of groupSize, so a group cut to 1 line holds only its leader.
        leader.number = ++number;
        // The leader's cost and price are never set, so both are written as "0.00".
        leader.costCode = QStringLiteral("%1-%2").arg(QLatin1String(trade.costDivision)).arg(100);
        leader.vendor = vendor;
        // Group numbers never repeat, so leader item names are unique across the job.
        leader.item = QStringLiteral("%1 %2").arg(QLatin1String(trade.groupName)).arg(group);
        leader.groupLeader = true;
        leader.quantity = QStringLiteral("1");
        leader.unit = QStringLiteral("LS");
        leader.description = QString::fromUtf8(trade.groupDescription);
        text += detailRecord(leader) + lineEnd;

        // Reset for each group, so the same material name may appear unchanged in other groups.
        QSet<QString> namesInGroup;
        for (int index = 1; index < groupSize; ++index) {
            DetailLine line;
            line.number = ++number;
            line.vendor = vendor;
            // In every group of two or more lines the last line is labour; other lines are labour
            // when chance(12) holds, and because of the || that draw is made only for lines that
            // are not the last.
            const bool labour = index == groupSize - 1 || random.chance(12);
            QString name;
            qint64 lowest = 0;
            qint64 highest = 0;
            if (labour) {
                name = QString::fromUtf8(trade.labourName);
                line.description = QString::fromUtf8(trade.labourDescription);
                line.unit = QStringLiteral("HR");
                // Labour quantities run from 2 to 80 hours at a cost of 35.00 to 75.00 an hour.
                line.quantity = QString::number(random.between(2, 80));
                lowest = 3500;
                highest = 7500;
                line.taxable = false;
                line.costCode = QStringLiteral("%1-900").arg(QLatin1String(trade.costDivision));
            } else {
                const Material &material = random.pick(trade.materials);
                name = QString::fromUtf8(material.name);
                line.description = QString::fromUtf8(material.description)
                    + QString::fromUtf8(random.pick(descriptionTails));
                line.unit = QString::fromLatin1(material.unit);
                // About 15 percent of material quantities are halves from "1.5" to "60.5"; the
                // rest are whole numbers from 1 to 120.
                line.quantity = random.chance(15)
                    ? QStringLiteral("%1.5").arg(random.between(1, 60))
                    : QString::number(random.between(1, 120));
                lowest = material.lowestCents;
                highest = material.highestCents;
                // About 90 percent of material lines are taxable; labour lines never are.
                line.taxable = !random.chance(10);
                line.costCode = QStringLiteral("%1-%2")
                                    .arg(QLatin1String(trade.costDivision))
                                    .arg(random.between(110, 890));
            }
            // Names stay unique within their group, as the estimating program keeps them.
            QString unique = name;
            // For example a second "Framing Labor" in one group becomes "Framing Labor (2)", a
            // third "Framing Labor (3)".
            for (int variant = 2; namesInGroup.contains(unique); ++variant)
                unique = QStringLiteral("%1 (%2)").arg(name).arg(variant);
            namesInGroup.insert(unique);
            // Some labour lines carry their name in the alternative item column only.
            if (labour && random.chance(50))
                line.alternativeItem = unique;
            else
                line.item = unique;
            line.costCents = random.between(int(lowest), int(highest));
            // Integer division truncates: a cost of 350 cents and a markup draw of 137 give 47950
            // / 100 = 479 cents.
            line.priceCents = line.costCents * random.between(120, 165) / 100;
            text += detailRecord(line) + lineEnd;
        }
    }

    // The trailer's four-digit number is the last draw of the job.
    text += QStringLiteral("C,\"L-%1\",\"Renée Lakeview Partners\",\"2200 Wabash Ave\",\"Suite "
                           "300\",\"Springfield\",\"IL\",\"62704\",\"(217) 555-0142\","
                           "\"renee@example.com\",\"(217) 555-0143\"")
                .arg(random.between(1000, 9999))
        + lineEnd;
    // The text is built as a QString and turned into bytes only here, through
    // common::encodeWindows1252, so the non-ASCII characters in the tables and the header and
    // trailer all go through that one encoding.
    return common::encodeWindows1252(text);
}

QByteArray largeJobSettings()
{
    // Spaces in the key names are written as %20, as QSettings INI files write them; the custom
    // fields map Cost Code to column 2 and Unit to column 15 of detailRecord's layout.
    return QByteArrayLiteral(
        "; Settings for the generated large jobs: use with CORVIX_SETTINGS=...\r\n"
        "[Program%20Settings]\r\n"
        "Income%20Account=Construction Income\r\n"
        "Expense%20Account=Job Costs:Materials\r\n"
        "Income%20Account%20Type=Income\r\n"
        "Expense%20Account%20Type=CostOfGoodsSold\r\n"
        "Use%20Existing%20Tax=False\r\n"
        "Existing%20Tax%20Name=\r\n"
        "New%20Tax=True\r\n"
        "Tax%20Vendor=Illinois Department of Revenue\r\n"
        "Tax%20Rate=6.25\r\n"
        "Create%20POs=1\r\n"
        "Use%20Custom=1\r\n"
        "[CustomFields]\r\n"
        "Field1=Cost Code\r\n"
        "MapCol1=2\r\n"
        "MapRow1=1\r\n"
        "Field2=Unit\r\n"
        "MapCol2=15\r\n"
        "MapRow2=1\r\n");
}

} // namespace bench
