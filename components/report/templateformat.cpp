/*
 * Turns a ReportModel into indented JSON and back, through pairs of helpers that each write or
 * read one nested struct. Writers leave out some members at their default, mostly empty texts and
 * unset flags; readers start from a default-built struct and keep its value where a key is missing
 * or has the wrong type. A default changed on one side therefore changes what existing templates
 * mean. The detail is stored for the active kind only, so the data of the other kind does not
 * survive a save. Reading checks syntax, format tag and version before it fills a local model, and
 * hands that over as the last step.
 */
#include "components/report/templateformat.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace report {

namespace {

// ---- writing ----

QJsonObject FontToJson(const FontSpec &f)
{
    QJsonObject o;
    // An empty family means the report's default family and reads back as empty from a missing
    // key, so nothing is lost by leaving it out.
    if (!f.family.isEmpty())
        o.insert(QStringLiteral("family"), f.family);
    o.insert(QStringLiteral("size"), f.size);
    o.insert(QStringLiteral("bold"), f.bold);
    if (f.italic)
        o.insert(QStringLiteral("italic"), true);
    return o;
}

// Text, field and parameter are written whenever they are filled, whatever the kind, so a box
// keeps the ones its present kind does not use. Place, size, font, colours and border are written
// even at their defaults, so those values stay fixed in the file if the struct's defaults change.
QJsonObject BoxToJson(const BoxModel &b)
{
    QJsonObject o;
    o.insert(QStringLiteral("kind"), BoxKindName(b.kind));
    if (!b.name.isEmpty())
        o.insert(QStringLiteral("name"), b.name);
    o.insert(QStringLiteral("left"), b.left);
    o.insert(QStringLiteral("top"), b.top);
    o.insert(QStringLiteral("width"), b.width);
    o.insert(QStringLiteral("height"), b.height);
    if (b.centred)
        o.insert(QStringLiteral("centred"), true);
    if (!b.text.isEmpty())
        o.insert(QStringLiteral("text"), b.text);
    if (!b.field.isEmpty())
        o.insert(QStringLiteral("field"), b.field);
    if (!b.parameter.isEmpty())
        o.insert(QStringLiteral("parameter"), b.parameter);
    o.insert(QStringLiteral("font"), FontToJson(b.font));
    o.insert(QStringLiteral("align"), b.align);
    // Colours travel as JSON numbers. A double holds whole numbers exactly up to 2^53, so
    // 0x00FFFFFF (16777215) and kNoColor (-1) come back unchanged.
    o.insert(QStringLiteral("foreColor"), double(b.foreColor));
    o.insert(QStringLiteral("backColor"), double(b.backColor));
    o.insert(QStringLiteral("border"), b.border);
    if (b.fitText)
        o.insert(QStringLiteral("fitText"), true);
    return o;
}

QJsonObject BandToJson(const BandModel &band)
{
    QJsonObject o;
    o.insert(QStringLiteral("height"), band.height);
    if (band.repeatOnPage)
        o.insert(QStringLiteral("repeatOnPage"), true);
    // The array keeps the order of the boxes, which BoxesFromJson restores; two models whose boxes
    // differ only in order do not compare equal.
    QJsonArray boxes;
    for (const BoxModel &b : band.boxes)
        boxes.append(BoxToJson(b));
    o.insert(QStringLiteral("boxes"), boxes);
    return o;
}

QJsonObject CellToJson(const CellStyle &c)
{
    QJsonObject o;
    o.insert(QStringLiteral("align"), c.align);
    o.insert(QStringLiteral("backColor"), double(c.backColor));
    o.insert(QStringLiteral("foreColor"), double(c.foreColor));
    if (!c.format.isEmpty())
        o.insert(QStringLiteral("format"), c.format);
    o.insert(QStringLiteral("canGrow"), c.canGrow);
    o.insert(QStringLiteral("canShrink"), c.canShrink);
    return o;
}

QJsonObject ColumnToJson(const ColumnModel &c)
{
    QJsonObject o;
    o.insert(QStringLiteral("name"), c.name);
    o.insert(QStringLiteral("title"), c.title);
    o.insert(QStringLiteral("field"), c.field);
    o.insert(QStringLiteral("width"), c.width);
    // Written only when hidden: ColumnFromJson takes a missing key as true, so the two must keep
    // the same default.
    if (!c.visible)
        o.insert(QStringLiteral("visible"), false);
    o.insert(QStringLiteral("titleCell"), CellToJson(c.titleCell));
    o.insert(QStringLiteral("contentCell"), CellToJson(c.contentCell));
    return o;
}

// Takes the whole model because the kind and the two possible details are separate members of it.
QJsonObject DetailToJson(const ReportModel &m)
{
    QJsonObject o;
    // A form report ends here and its grid is not written. If such a model also held grid columns,
    // they are gone after a save and a load, and the grid is back at its defaults.
    if (m.detailKind == DetailKind::Form) {
        o.insert(QStringLiteral("kind"), QStringLiteral("form"));
        o.insert(QStringLiteral("height"), m.form.height);
        QJsonArray boxes;
        for (const BoxModel &b : m.form.boxes)
            boxes.append(BoxToJson(b));
        o.insert(QStringLiteral("boxes"), boxes);
        o.insert(QStringLiteral("newPageAfter"), m.form.newPageAfter);
        return o;
    }
    const GridModel &g = m.grid;
    o.insert(QStringLiteral("kind"), QStringLiteral("grid"));
    QJsonArray columns;
    for (const ColumnModel &c : g.columns)
        columns.append(ColumnToJson(c));
    o.insert(QStringLiteral("columns"), columns);
    o.insert(QStringLiteral("borderStyles"), g.borderStyles);
    o.insert(QStringLiteral("font"), FontToJson(g.font));
    o.insert(QStringLiteral("titleRepeat"), g.titleRepeat);
    o.insert(QStringLiteral("printAdaptMethod"), g.printAdaptMethod);
    o.insert(QStringLiteral("printAdaptFitText"), g.printAdaptFitText);
    o.insert(QStringLiteral("titleHeight"), g.titleHeight);
    o.insert(QStringLiteral("rowHeight"), g.rowHeight);
    return o;
}

// ---- reading ----

double Num(const QJsonObject &o, const char *key, double fallback)
{
    // A missing key gives an undefined value, which is not a number, so the fallback is used. The
    // same goes for a number in quotes such as "3.5"; a stored 0 is a real value and is kept.
    const QJsonValue v = o.value(QLatin1String(key));
    return v.isDouble() ? v.toDouble() : fallback;
}

int Int(const QJsonObject &o, const char *key, int fallback)
{
    const QJsonValue v = o.value(QLatin1String(key));
    return v.isDouble() ? int(v.toDouble()) : fallback;
}

qint64 Color(const QJsonObject &o, const char *key, qint64 fallback)
{
    const QJsonValue v = o.value(QLatin1String(key));
    return v.isDouble() ? qint64(v.toDouble()) : fallback;
}

// Accepts JSON true and false only; a 1 or the text "true" gives the fallback.
bool Bool(const QJsonObject &o, const char *key, bool fallback)
{
    const QJsonValue v = o.value(QLatin1String(key));
    return v.isBool() ? v.toBool() : fallback;
}

// A missing key, null or a value that is no text gives an empty string. Missing and empty cannot
// be told apart, which is what lets the writers leave out empty texts.
QString Text(const QJsonObject &o, const char *key)
{
    return o.value(QLatin1String(key)).toString();
}

FontSpec FontFromJson(const QJsonObject &o)
{
    FontSpec f;
    f.family = Text(o, "family");
    // The struct's own default is passed as the fallback, so an empty object yields a plain 10 pt
    // font.
    f.size = Num(o, "size", f.size);
    f.bold = Bool(o, "bold", false);
    f.italic = Bool(o, "italic", false);
    return f;
}

// Each fallback comes from the fresh box. An empty object thus gives a static box of 3.0 by 0.6 cm
// at the band's corner, with black text and no background.
BoxModel BoxFromJson(const QJsonObject &o)
{
    BoxModel b;
    b.kind = BoxKindFromName(Text(o, "kind"));
    b.name = Text(o, "name");
    b.left = Num(o, "left", b.left);
    b.top = Num(o, "top", b.top);
    b.width = Num(o, "width", b.width);
    b.height = Num(o, "height", b.height);
    b.centred = Bool(o, "centred", false);
    b.text = Text(o, "text");
    b.field = Text(o, "field");
    b.parameter = Text(o, "parameter");
    // toObject() gives an empty object for a missing or wrongly typed font, and FontFromJson turns
    // that into the default font.
    b.font = FontFromJson(o.value(QStringLiteral("font")).toObject());
    b.align = Int(o, "align", b.align);
    b.foreColor = Color(o, "foreColor", b.foreColor);
    b.backColor = Color(o, "backColor", b.backColor);
    b.border = Int(o, "border", 0);
    b.fitText = Bool(o, "fitText", false);
    return b;
}

std::vector<BoxModel> BoxesFromJson(const QJsonValue &v)
{
    std::vector<BoxModel> boxes;
    // Anything but an array counts as empty. An element that is no object still adds a box with
    // default values, so the number of boxes follows the array.
    for (const QJsonValue &b : v.toArray())
        boxes.push_back(BoxFromJson(b.toObject()));
    return boxes;
}

BandModel BandFromJson(const QJsonValue &v)
{
    BandModel band;
    // A band missing from the file becomes an empty object here and so a band of height 0 without
    // boxes; older or handwritten templates may leave bands out.
    const QJsonObject o = v.toObject();
    band.height = Num(o, "height", 0);
    band.repeatOnPage = Bool(o, "repeatOnPage", false);
    band.boxes = BoxesFromJson(o.value(QStringLiteral("boxes")));
    return band;
}

CellStyle CellFromJson(const QJsonValue &v)
{
    CellStyle c;
    const QJsonObject o = v.toObject();
    // Without the key a cell stays at 34, middle centre (2 + 32), while a box without one is left
    // aligned.
    c.align = Int(o, "align", c.align);
    c.backColor = Color(o, "backColor", c.backColor);
    c.foreColor = Color(o, "foreColor", c.foreColor);
    c.format = Text(o, "format");
    c.canGrow = Bool(o, "canGrow", false);
    c.canShrink = Bool(o, "canShrink", false);
    return c;
}

ColumnModel ColumnFromJson(const QJsonObject &o)
{
    ColumnModel c;
    c.name = Text(o, "name");
    c.title = Text(o, "title");
    c.field = Text(o, "field");
    c.width = Num(o, "width", c.width);
    c.visible = Bool(o, "visible", true);
    c.titleCell = CellFromJson(o.value(QStringLiteral("titleCell")));
    c.contentCell = CellFromJson(o.value(QStringLiteral("contentCell")));
    return c;
}

} // namespace

// QJsonObject keeps its keys sorted, so the order of the insert calls does not show in the file;
// the order inside arrays does.
QByteArray TemplateToJson(const ReportModel &m)
{
    QJsonObject root;
    root.insert(QStringLiteral("format"), QLatin1String(kTemplateFormatTag));
    root.insert(QStringLiteral("version"), kTemplateVersion);
    root.insert(QStringLiteral("title"), m.title);

    QJsonObject page;
    page.insert(QStringLiteral("paperWidth"), m.page.paperWidth);
    page.insert(QStringLiteral("paperHeight"), m.page.paperHeight);
    page.insert(QStringLiteral("orientation"), m.page.orientation);
    // The margins are an object of their own within the page; TemplateFromJson reads them from the
    // same nesting.
    QJsonObject margins;
    margins.insert(QStringLiteral("left"), m.page.leftMargin);
    margins.insert(QStringLiteral("right"), m.page.rightMargin);
    margins.insert(QStringLiteral("top"), m.page.topMargin);
    margins.insert(QStringLiteral("bottom"), m.page.bottomMargin);
    page.insert(QStringLiteral("margins"), margins);
    root.insert(QStringLiteral("page"), page);

    QJsonArray parameters;
    for (const ParameterModel &p : m.parameters) {
        QJsonObject o;
        o.insert(QStringLiteral("name"), p.name);
        o.insert(QStringLiteral("value"), p.value);
        parameters.append(o);
    }
    root.insert(QStringLiteral("parameters"), parameters);

    QJsonObject recordset;
    recordset.insert(QStringLiteral("query"), m.recordset.query);
    QJsonArray fields;
    for (const FieldModel &f : m.recordset.fields) {
        QJsonObject o;
        o.insert(QStringLiteral("name"), f.name);
        o.insert(QStringLiteral("type"), f.type);
        fields.append(o);
    }
    recordset.insert(QStringLiteral("fields"), fields);
    root.insert(QStringLiteral("recordset"), recordset);

    root.insert(QStringLiteral("reportHeader"), BandToJson(m.reportHeader));
    root.insert(QStringLiteral("pageHeader"), BandToJson(m.pageHeader));
    root.insert(QStringLiteral("detail"), DetailToJson(m));
    root.insert(QStringLiteral("reportFooter"), BandToJson(m.reportFooter));
    root.insert(QStringLiteral("pageFooter"), BandToJson(m.pageFooter));
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

// Only the envelope can make this fail. Once syntax, tag and version are accepted, wrong or
// missing members fall back to defaults and raise no error.
bool TemplateFromJson(const QByteArray &json, ReportModel &model, QString *reason)
{
    // Stores the reason if the caller wants one and returns false, so that each check can refuse
    // in a single return. A null `reason` is allowed.
    auto fail = [reason](const QString &why) {
        if (reason)
            *reason = why;
        return false;
    };
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError)
        return fail(QStringLiteral("not a template: %1 at offset %2")
                        .arg(error.errorString())
                        .arg(error.offset));
    // A top-level array is valid JSON and passes the syntax check, so it has to be refused here.
    if (!doc.isObject())
        return fail(QStringLiteral("not a template: no JSON object"));
    const QJsonObject root = doc.object();
    if (root.value(QStringLiteral("format")).toString() != QLatin1String(kTemplateFormatTag))
        return fail(QStringLiteral("not a template: the format tag is missing"));
    // Compared as a double, without cutting it to an int first: 0 and the text "1" are no valid
    // version, and 1.5 is refused as newer than 1 where a cut value would pass.
    const QJsonValue version = root.value(QStringLiteral("version"));
    if (!version.isDouble() || version.toDouble() < 1)
        return fail(QStringLiteral("the template has no valid version"));
    if (version.toDouble() > kTemplateVersion)
        return fail(QStringLiteral("the template's version %1 is newer than this program reads (%2)")
                        .arg(version.toDouble())
                        .arg(kTemplateVersion));

    // Filled apart from the caller's model, whose old columns, boxes and parameters would
    // otherwise mix with those appended below.
    ReportModel m;
    m.title = Text(root, "title");
    const QJsonObject page = root.value(QStringLiteral("page")).toObject();
    m.page.paperWidth = Num(page, "paperWidth", m.page.paperWidth);
    m.page.paperHeight = Num(page, "paperHeight", m.page.paperHeight);
    // Values other than 2 read as portrait, so later code meets only 1 or 2.
    m.page.orientation = Int(page, "orientation", 1) == 2 ? 2 : 1;
    const QJsonObject margins = page.value(QStringLiteral("margins")).toObject();
    m.page.leftMargin = Num(margins, "left", m.page.leftMargin);
    m.page.rightMargin = Num(margins, "right", m.page.rightMargin);
    m.page.topMargin = Num(margins, "top", m.page.topMargin);
    m.page.bottomMargin = Num(margins, "bottom", m.page.bottomMargin);

    for (const QJsonValue &v : root.value(QStringLiteral("parameters")).toArray()) {
        const QJsonObject o = v.toObject();
        // File order is kept, and names are not checked: empty or repeated ones are taken over as
        // they stand.
        m.parameters.push_back({Text(o, "name"), Text(o, "value")});
    }
    const QJsonObject recordset = root.value(QStringLiteral("recordset")).toObject();
    m.recordset.query = Text(recordset, "query");
    for (const QJsonValue &v : recordset.value(QStringLiteral("fields")).toArray()) {
        const QJsonObject o = v.toObject();
        m.recordset.fields.push_back({Text(o, "name"), Int(o, "type", FieldText)});
    }

    m.reportHeader = BandFromJson(root.value(QStringLiteral("reportHeader")));
    m.pageHeader = BandFromJson(root.value(QStringLiteral("pageHeader")));
    m.reportFooter = BandFromJson(root.value(QStringLiteral("reportFooter")));
    m.pageFooter = BandFromJson(root.value(QStringLiteral("pageFooter")));

    const QJsonObject detail = root.value(QStringLiteral("detail")).toObject();
    // The match is exact. A missing detail, an unknown kind or "Form" with a capital reads as a
    // grid, unlike the box kinds, where case does not count.
    if (Text(detail, "kind") == QLatin1String("form")) {
        m.detailKind = DetailKind::Form;
        m.form.height = Num(detail, "height", 0);
        m.form.boxes = BoxesFromJson(detail.value(QStringLiteral("boxes")));
        m.form.newPageAfter = Bool(detail, "newPageAfter", false);
    } else {
        m.detailKind = DetailKind::Grid;
        GridModel &g = m.grid;
        for (const QJsonValue &v : detail.value(QStringLiteral("columns")).toArray())
            g.columns.push_back(ColumnFromJson(v.toObject()));
        // A missing key keeps all three borders (1 + 2 + 4 = 7), while a stored 0 means no lines
        // at all.
        g.borderStyles = Int(detail, "borderStyles", g.borderStyles);
        if (detail.contains(QStringLiteral("font")))
            g.font = FontFromJson(detail.value(QStringLiteral("font")).toObject());
        g.titleRepeat = Int(detail, "titleRepeat", g.titleRepeat);
        g.printAdaptMethod = Int(detail, "printAdaptMethod", g.printAdaptMethod);
        g.printAdaptFitText = Bool(detail, "printAdaptFitText", g.printAdaptFitText);
        g.titleHeight = Num(detail, "titleHeight", g.titleHeight);
        g.rowHeight = Num(detail, "rowHeight", g.rowHeight);
    }
    model = std::move(m);
    return true;
}

QString BoxKindName(BoxKind kind)
{
    // There is no default label, so a compiler can warn when a new kind is added without a name.
    // Static leaves the switch and shares the last return with values outside the enum.
    switch (kind) {
    case BoxKind::Field: return QStringLiteral("field");
    case BoxKind::Parameter: return QStringLiteral("parameter");
    case BoxKind::Memo: return QStringLiteral("memo");
    case BoxKind::Static: break;
    }
    return QStringLiteral("static");
}

// The counterpart of BoxKindName, but more tolerant: " Memo " reads as a memo. A kind named there
// and not added here would silently load as a static box.
BoxKind BoxKindFromName(const QString &name)
{
    const QString n = name.trimmed().toLower();
    if (n == QLatin1String("field"))
        return BoxKind::Field;
    if (n == QLatin1String("parameter"))
        return BoxKind::Parameter;
    if (n == QLatin1String("memo"))
        return BoxKind::Memo;
    return BoxKind::Static;
}

} // namespace report
