// The main window: references to the components its design creates and the
// event handlers, nothing else. All state lives in the components.
#pragma once

#include "statementfiles/snippettable.h"
#include "platform/application/button.h"
#include "platform/grid/datasource.h"
#include "platform/grid/dbgrid.h"
#include "platform/dialogs/filedialog.h"
#include "platform/application/form.h"
#include "platform/memo/memo.h"
#include "platform/application/menuitem.h"
#include "platform/application/popupmenu.h"
#include "platform/application/xpmanifest.h"
#include "query/query.h"

#define VELMORA_DECLARE_GROUP(item, caption, letter) TMenuItem* item;
#define VELMORA_DECLARE_ENTRY(group, item, caption, text, letter) TMenuItem* item;
#define VELMORA_DECLARE_HANDLER(group, item, caption, text, letter) void item##Click(QObject* Sender);
#define VELMORA_NO_GROUP(item, caption, letter)

class TForm1 : public TForm {
    Q_OBJECT
public:
    TMemo* Memo1;
    TButton* Button1;
    TDataSource* DataSource1;
    TDBGrid* DBGrid1;
    TQuery* Query1;
    TXPManifest* XPManifest1;
    TButton* Button2;
    TButton* Button3;
    TPopupMenu* PopupMenu1;
    VELMORA_SNIPPETS_TABLE_GROUP(VELMORA_DECLARE_GROUP, VELMORA_DECLARE_ENTRY)
    TButton* Button4;
    VELMORA_SNIPPETS_OTHER_GROUPS(VELMORA_DECLARE_GROUP, VELMORA_DECLARE_ENTRY)
    TButton* Button5;
    TButton* Button6;
    TOpenDialog* OpenDialog1;
    TSaveDialog* SaveDialog1;

    void Button1Click(QObject* Sender);
    void FormResize(QObject* Sender);
    void Button3Click(QObject* Sender);
    void Button2Click(QObject* Sender);
    VELMORA_SNIPPETS_TABLE_GROUP(VELMORA_NO_GROUP, VELMORA_DECLARE_HANDLER)
    void Button4Click(QObject* Sender);
    void Button5Click(QObject* Sender);
    void Button6Click(QObject* Sender);
    VELMORA_SNIPPETS_OTHER_GROUPS(VELMORA_NO_GROUP, VELMORA_DECLARE_HANDLER)

    TForm1();
    ~TForm1() override;
};

extern TForm1* Form1;
