#include "Unit1.h"

#include "editor/statementfile.h"
#include "platform/messagebox.h"

#include <QFont>

TForm1* Form1 = nullptr;

namespace {

// The window's design: positions and sizes in pixels at 96 pixels per inch.
constexpr QRect kOuterBounds(192, 114, 397, 342);

TButton* makeButton(QWidget* parent, const QRect& bounds, const QString& caption, const QString& hint)
{
    auto* button = new TButton(parent);
    button->setGeometry(bounds);
    button->setText(caption);
    button->setToolTip(hint);
    button->setToolTipDuration(2500);
    return button;
}

}  // namespace

TForm1::TForm1()
{
    BeginLoading();
    SetCaption(QStringLiteral("Velmora 1.0"));
    setFont(QFont(QStringLiteral("Sans Serif"), 8));
    SetOuterBounds(kOuterBounds);
    QWidget* client = Client();

    Memo1 = new TMemo(client);
    Memo1->setGeometry(8, 176, 369, 89);
    Memo1->setToolTip(QStringLiteral("Введите, пожалуйста, запрос"));
    Memo1->setToolTipDuration(2500);

    Button1 = makeButton(client, {8, 272, 73, 25}, QStringLiteral("SQL-Запрос"), QStringLiteral("Сделать запрос"));

    DataSource1 = new TDataSource(this);
    DBGrid1 = new TDBGrid(client);
    DBGrid1->setGeometry(8, 8, 369, 161);
    DBGrid1->setToolTip(QStringLiteral("Таблица базы данных"));
    DBGrid1->setToolTipDuration(2500);

    Query1 = new TQuery(this);
    XPManifest1 = new TXPManifest(this);
    Button2 = makeButton(client, {296, 272, 35, 25}, QStringLiteral("О..."), QStringLiteral("Обо мне любимом"));
    Button3 = makeButton(client, {336, 272, 43, 25}, QStringLiteral("Выход"),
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
    Button4 = makeButton(client, {88, 272, 57, 25}, QStringLiteral("Вставка"), QStringLiteral("Вставить"));
    VELMORA_SNIPPETS_OTHER_GROUPS(VELMORA_MAKE_GROUP, VELMORA_MAKE_ENTRY)
#undef VELMORA_MAKE_GROUP
#undef VELMORA_MAKE_ENTRY

    Button5 = makeButton(client, {152, 272, 65, 25}, QStringLiteral("Сохранить"),
                         QStringLiteral("Сохранить SQL-файл"));
    Button6 = makeButton(client, {224, 272, 65, 25}, QStringLiteral("Открыть"), QStringLiteral("Открыть SQL-файл"));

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

    EndLoading();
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
    ShowMessageBox({this, QStringLiteral("ИНФОРМАЦЬОН"),
                    QStringLiteral("Velmora 1.0: автор, выпуск 03.02.2003\n\r"
                                   "E-mail: author@example.org, сайт: https://www.example.org"),
                    QMessageBox::NoIcon});
}

void TForm1::Button4Click(QObject*)
{
    // The editor's own paste: undoable, and nothing happens without text on
    // the clipboard. The focus stays on the button.
    Memo1->paste();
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
