#include "Unit1.h"

#include "statementfiles/statementfile.h"
#include "platform/dialogs/messagebox.h"

#include <QFontDatabase>

TForm1* Form1 = nullptr;

namespace {

// The window's design: positions and sizes in pixels at 96 pixels per inch,
// for a window font whose text height is 13 pixels.
constexpr QRect kOuterBounds(192, 114, 397, 342);

// The desktop's standard sans-serif at 8 points, for the window and every
// control on it.
QFont windowFont()
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPointSize(8);
    font.setStyleHint(QFont::SansSerif);
    return font;
}

void place(QWidget* control, const char* name, const QRect& bounds, const QString& hint)
{
    control->setObjectName(QString::fromLatin1(name));
    control->setGeometry(bounds);
    control->setToolTip(hint);
}

TButton* makeButton(QWidget* parent, const char* name, const QRect& bounds, const QString& caption,
                    const QString& hint)
{
    auto* button = new TButton(parent);
    place(button, name, bounds, hint);
    button->setText(caption);
    return button;
}

}  // namespace

TForm1::TForm1()
{
    beginLoading();
    SetCaption(QStringLiteral("Velmora 1.0"));
    setFont(windowFont());
    SetOuterBounds(kOuterBounds);
    QWidget* client = Client();

    Memo1 = new TMemo(client);
    place(Memo1, "Memo1", {8, 176, 369, 89}, QStringLiteral("Введите, пожалуйста, запрос"));

    Button1 = makeButton(client, "Button1", {8, 272, 73, 25}, QStringLiteral("SQL-Запрос"),
                         QStringLiteral("Сделать запрос"));

    DataSource1 = new TDataSource(this);
    DBGrid1 = new TDBGrid(client);
    place(DBGrid1, "DBGrid1", {8, 8, 369, 161}, QStringLiteral("Таблица базы данных"));

    Query1 = new TQuery(this);
    Query1->setObjectName(QStringLiteral("Query1"));   // prefixes the query's own failures
    XPManifest1 = new TXPManifest(this);
    Button2 = makeButton(client, "Button2", {296, 272, 35, 25}, QStringLiteral("О..."),
                         QStringLiteral("Обо мне любимом"));
    Button3 = makeButton(client, "Button3", {336, 272, 43, 25}, QStringLiteral("Выход"),
                         QStringLiteral("Выход из этой проклятой программы"));

    PopupMenu1 = new TPopupMenu(this);
    Memo1->PopupMenu = PopupMenu1;
#define VELMORA_MAKE_GROUP(item, caption, letter)                                   \
    item = new TMenuItem(PopupMenu1, MarkAccessLetter(QStringLiteral(caption), letter)); \
    item->setObjectName(QStringLiteral(#item));                                     \
    PopupMenu1->Items->Add(item);
#define VELMORA_MAKE_ENTRY(groupItem, item, caption, text, letter)                  \
    item = new TMenuItem(PopupMenu1, MarkAccessLetter(QStringLiteral(caption), letter)); \
    item->setObjectName(QStringLiteral(#item));                                     \
    groupItem->Add(item);                                                           \
    item->OnClick = [this](QObject* Sender) { item##Click(Sender); };
    VELMORA_SNIPPETS_TABLE_GROUP(VELMORA_MAKE_GROUP, VELMORA_MAKE_ENTRY)
    Button4 = makeButton(client, "Button4", {88, 272, 57, 25}, QStringLiteral("Вставка"), QStringLiteral("Вставить"));
    VELMORA_SNIPPETS_OTHER_GROUPS(VELMORA_MAKE_GROUP, VELMORA_MAKE_ENTRY)
#undef VELMORA_MAKE_GROUP
#undef VELMORA_MAKE_ENTRY

    Button5 = makeButton(client, "Button5", {152, 272, 65, 25}, QStringLiteral("Сохранить"),
                         QStringLiteral("Сохранить SQL-файл"));
    Button6 = makeButton(client, "Button6", {224, 272, 65, 25}, QStringLiteral("Открыть"),
                         QStringLiteral("Открыть SQL-файл"));

    OpenDialog1 = new TOpenDialog(this);
    SaveDialog1 = new TSaveDialog(this);
    for (TFileDialog* dialog : {static_cast<TFileDialog*>(OpenDialog1), static_cast<TFileDialog*>(SaveDialog1)}) {
        dialog->DefaultExt = QStringLiteral("SQL");
        dialog->Filter = QStringLiteral("SQL-файлы (*.sql)|*.sql|TXT-файлы (*.txt)|*.txt");
    }

    // Wiring.
    DataSource1->SetDataSet(Query1);
    DBGrid1->SetDataSource(DataSource1);
    Button1->OnClick = [this](QObject* Sender) { Button1Click(Sender); };
    Button2->OnClick = [this](QObject* Sender) { Button2Click(Sender); };
    Button3->OnClick = [this](QObject* Sender) { Button3Click(Sender); };
    Button4->OnClick = [this](QObject* Sender) { Button4Click(Sender); };
    Button5->OnClick = [this](QObject* Sender) { Button5Click(Sender); };
    Button6->OnClick = [this](QObject* Sender) { Button6Click(Sender); };
    OnResize = [this](QObject* Sender) { FormResize(Sender); };

    // The stored tab order.
    QWidget::setTabOrder(Memo1, Button1);
    QWidget::setTabOrder(Button1, DBGrid1);
    QWidget::setTabOrder(DBGrid1, Button2);
    QWidget::setTabOrder(Button2, Button3);
    QWidget::setTabOrder(Button3, Button4);
    QWidget::setTabOrder(Button4, Button5);
    QWidget::setTabOrder(Button5, Button6);

    endLoading();
}

TForm1::~TForm1()
{
    // The result is let go while the window is whole: on a server that is
    // work, watched like any other.
    Query1->Close();
}

void TForm1::Button1Click(QObject*)
{
    Query1->Close();
    Query1->ClearSQL();
    Query1->SetSQL(Memo1->AnsiLines());
    Query1->Open();
}

void TForm1::FormResize(QObject*)
{
    // The grid and the editor end 17 pixels short of the outer right edge;
    // 25 is a fixed number of pixels, never scaled.
    const int width = qMax(0, OuterWidth() - 25);
    DBGrid1->resize(width, DBGrid1->height());
    Memo1->resize(width, Memo1->height());
}

void TForm1::Button3Click(QObject*)
{
    close();
}

void TForm1::Button2Click(QObject*)
{
    // The two parts are joined by a line feed followed by a carriage return.
    ShowMessageBox({this, QStringLiteral("ИНФОРМАЦЬОН"),
                    QStringLiteral("Velmora 1.0. Автор: Иван Примеров, выпуск от 03.02.2003\n\r"
                                   "E-mail: ivan.primerov@example.org   Сайт: http://www.example.net"),
                    QMessageBox::NoIcon});
}

void TForm1::Button4Click(QObject*)
{
    // The editor's own paste: undoable, and nothing happens without text on
    // the clipboard. The focus stays on the button.
    Memo1->PasteFromClipboard();
}

void TForm1::Button5Click(QObject*)
{
    if (SaveDialog1->Execute())
        SaveStatementFile(*Memo1, SaveDialog1->FileName);
}

void TForm1::Button6Click(QObject*)
{
    if (OpenDialog1->Execute())
        LoadStatementFile(*Memo1, OpenDialog1->FileName);
}

#define VELMORA_DEFINE_HANDLER(group, item, caption, text, letter) \
    void TForm1::item##Click(QObject*) { Memo1->SetSelText(QStringLiteral(text)); }
VELMORA_SNIPPETS_TABLE_GROUP(VELMORA_NO_GROUP, VELMORA_DEFINE_HANDLER)
VELMORA_SNIPPETS_OTHER_GROUPS(VELMORA_NO_GROUP, VELMORA_DEFINE_HANDLER)
#undef VELMORA_DEFINE_HANDLER
