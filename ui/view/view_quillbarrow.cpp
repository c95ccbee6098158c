// The stock view's frame: the constructor's components, activation, resizing and the page guard.
#include "ui/view/view_quillbarrow.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QSplitter>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <filesystem>
#include <utility>

#include "database/data_module.h"
#include "platform/query.h"
#include "ui/graph/graph_pointer.h"
#include "ui/graph/graph_widget.h"
#include "ui/help_key.h"
#include "ui/qdb_grid.h"
#include "ui/view/indexed_table_model.h"
#include "ui/view/investment_tree_widget.h"
#include "ui/view/query_model.h"
#include "view/portfolio_lists.h"

namespace qb::ui {

namespace {

// The page gets a margin-free vertical layout and is added as a tab titled by its name. makeGrid
// relies on that layout being there.
QWidget *makePage(QTabWidget *pages, const char *name)
{
    auto *page = new QWidget;
    page->setObjectName(name);
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    pages->addTab(page, name);
    return page;
}

// The grid goes into the page's layout, below anything added to it before.
TqDbGrid *makeGrid(QWidget *page, const char *name)
{
    auto *grid = new TqDbGrid(page);
    grid->setObjectName(name);
    page->layout()->addWidget(grid);
    return grid;
}

} // namespace

TViewQuillbarrow::TViewQuillbarrow(const ViewEnvironment &env, QWidget *parent)
    : QWidget(parent)
    , dm_(env.dm)
    , notifier_(env.notifier)
    , dialogs_(env.dialogs)
    , help_(env.help)
    , lists_(env.lists)
    , mainForm_(env.mainForm)
    , locale_(env.locale)
    , registry_(env.registry)
{
    setObjectName("ViewQuillbarrow");
    // The caption names what the view shows; at first, before a node is chosen, the stocks.
    setWindowTitle(kStocksNode);
    setHelpContext(*this, kHelpContext);

    auto *splitter = new QSplitter(this);
    splitter->setObjectName("Splitter1");
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(splitter);

    TreeView1 = new InvestmentTreeWidget(splitter);
    TreeView1->setObjectName("TreeView1");
    auto *panel1 = new QWidget(splitter);
    panel1->setObjectName("Panel1");
    splitter->addWidget(TreeView1);
    splitter->addWidget(panel1);
    // The right panel takes all the extra width when the view grows, and neither side can collapse
    // to nothing.
    splitter->setStretchFactor(1, 1);
    splitter->setChildrenCollapsible(false);
    // Wide enough for a stock's key and a description of the usual length; the user widens it.
    splitter->setSizes({TreeView1->usualPaneWidth(), 600});
    auto *panelLayout = new QVBoxLayout(panel1);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    PageControl1 = new QTabWidget(panel1);
    PageControl1->setObjectName("PageControl1");
    panelLayout->addWidget(PageControl1);

    ComboBox1 = new QComboBox(panel1);
    ComboBox1->setObjectName("ComboBox1");
    ComboBox1->addItems({"Daily Data", "Weekly Data"});
    ComboBox1->setCurrentIndex(0);
    // Beside the page tabs, shown with a stock's price graph.
    PageControl1->setCornerWidget(ComboBox1, Qt::TopRightCorner);
    // The corner combo, the speed edit and the overlay box all start hidden.
    ComboBox1->hide();
    MovieSpeedEdit = new QLineEdit(panel1);
    MovieSpeedEdit->setObjectName("MovieSpeedEdit");
    MovieSpeedEdit->hide();
    OverlayCheckBox = new QCheckBox(panel1);
    OverlayCheckBox->setObjectName("OverlayCheckBox");
    OverlayCheckBox->hide();
    Timer1 = new QTimer(this);
    Timer1->setObjectName("Timer1");

    // buildPages must come first: the graph goes onto Graph, and the grids and models below use
    // the Data, Financial, Live and Sms pages.
    buildPages();
    buildMenus();

    // The lists report a change to one list's stocks, which drops its group nodes' stock nodes,
    // and a change to the lists as a whole, which reloads the tree. The destructor clears both
    // callbacks.
    lists_.setChanges(
        {[this](const std::string &code) { UpdateTreeAbbrevs(code); }, [this] { ReloadTree(); }});
    const std::filesystem::path dataDir = dm_.sDataDirectory;
    if (!std::filesystem::exists(dataDir / "notree.dat"))
        LoadTree();
    else
        addTopNodes(investmentTreeLayout({}));

    pGraph = new TqGraphWidget(env.registry, env.notifier, env.locale, env.lights, Graph);
    pGraph->setObjectName("Graph1");
    Graph->layout()->addWidget(pGraph);
    pGraph->setContextMenuPolicy(Qt::CustomContextMenu);
    // PopupMenu1Popup runs first, then the menu opens at the click's global position.
    connect(pGraph, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        PopupMenu1Popup();
        PopupMenu1->exec(pGraph->mapToGlobal(at));
    });
    // The graph's mouse goes through the router for as long as the view lives.
    (new GraphPointerRouter(*pGraph))->setParent(this);

    DataGrid = makeGrid(Data, "DataGrid");
    FinancialGrid = makeGrid(Financial, "FinancialGrid");
    // Mouse presses land on a grid's viewport, not on the grid itself, so the view's filter goes
    // on the viewports.
    for (TqDbGrid *grid : {DataGrid, FinancialGrid})
        grid->viewport()->installEventFilter(this);
    connect(DataGrid, &TqDbGrid::mouseDown, this, [this](Qt::MouseButton button, auto, QPoint at) {
        DataGridMouseDown(button, at);
    });
    connect(FinancialGrid,
            &TqDbGrid::mouseDown,
            this,
            [this](Qt::MouseButton button, auto, QPoint at) { FinancialGridMouseDown(button, at); });

    // This must run after the four grids exist, since it sets their models.
    makePageData();

    // Without LiveData.txt the Live page still exists and is filled like the others; only its tab
    // is hidden.
    bLiveData = std::filesystem::exists(dataDir / "LiveData.txt");
    PageControl1->setTabVisible(PageControl1->indexOf(Live), bLiveData);

    // No commands are set yet, so items whose command is missing stay disabled until
    // setPageCommands brings them and updates the states again.
    bindCommands();
    updateCommandStates();
}

TViewQuillbarrow::~TViewQuillbarrow()
{
    // A grid losing the focus as it is destroyed must not reach commands over a view half gone.
    qDeleteAll(std::exchange(commands_, {}).handlers);
    // Cleared so that a later list change cannot call into a view that is being destroyed.
    lists_.setChanges({});
    // The graph and the grids outlive the data they show by a little: they let go of it first.
    pGraph->graph().SetDataSource(nullptr);
    // The models are cleared while the grids that show them still exist.
    for (QueryModel *model : {ViewMainDataSource, ViewMainFinancialSource, LivePFOSource, SmsSource})
        model->clear();
    TransactionSource->clear();
}

void TViewQuillbarrow::buildPages()
{
    Graph = makePage(PageControl1, "Graph");
    Financial = makePage(PageControl1, "Financial");
    Data = makePage(PageControl1, "Data");
    Live = makePage(PageControl1, "Live");
    Sms = makePage(PageControl1, "Sms");

    Panel2 = new QWidget(Financial);
    Panel2->setObjectName("Panel2");
    auto *totals = new QGridLayout(Panel2);
    // values and captions pair by index: caption i goes in row 0 and its label in row 1 of column
    // i. The object name is 7 + i, so i = 0 gives Label7.
    QLabel **values[] = {&Label7, &Label8, &Label9, &Label10, &Label11, &Label12};
    const char *captions[]
        = {"Bought", "Sold", "Worth", "Dividends", "Gain", "Internal Rate of Return"};
    for (int i = 0; i < 6; ++i) {
        totals->addWidget(new QLabel(captions[i], Panel2), 0, i);
        *values[i] = new QLabel(Panel2);
        (*values[i])->setObjectName(QString("Label%1").arg(7 + i));
        totals->addWidget(*values[i], 1, i);
    }
    Financial->layout()->addWidget(Panel2);
    DBGrid1 = makeGrid(Live, "DBGrid1");
    DBGrid2 = makeGrid(Sms, "DBGrid2");

    // This is recorded now because currentChanged gives only the new index. PageControl1Changing
    // later moves it into pPreviousPage.
    activePage_ = PageControl1->currentWidget();
    connect(PageControl1, &QTabWidget::currentChanged, this, [this](int) {
        // Command states are updated first. Then activePage_ and pPreviousPage move on before
        // PageControl1Change fills the new page.
        updateCommandStates();
        PageControl1Changing();
        PageControl1Change();
    });
}

void TViewQuillbarrow::makePageData()
{
    Database &db = dm_.mainDatabase();
    // Only the five page queries are made here; Stock1Rows is not.
    for (std::unique_ptr<Query> *query :
         {&ViewMainDataQ, &ViewMainFinancialQ, &ViewMainGraphQ, &LivePFOQuery, &SmsQuery})
        *query = std::make_unique<Query>(db);
    ViewMainDataSource = new QueryModel(locale_, this);
    ViewMainFinancialSource = new QueryModel(locale_, this);
    // The transaction model goes on no grid here; the header gives it to the Financial grid when a
    // stock is shown.
    TransactionSource = new IndexedTableModel(locale_, this);
    LivePFOSource = new QueryModel(locale_, this);
    SmsSource = new QueryModel(locale_, this);
    DataGrid->setModel(ViewMainDataSource);
    FinancialGrid->setModel(ViewMainFinancialSource);
    DBGrid1->setModel(LivePFOSource);
    DBGrid2->setModel(SmsSource);
    // Prices change through the price dialog, imports and downloads; alerts and live rows through
    // their own commands.
    for (TqDbGrid *grid : {DataGrid, DBGrid1, DBGrid2})
        grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
}

void TViewQuillbarrow::setPageCommands(ViewPageCommands commands)
{
    // The states are updated at once so each item's enabled state follows whether its command is
    // set.
    commands_ = std::move(commands);
    updateCommandStates();
}

void TViewQuillbarrow::FormActivate()
{
    // This is set on every show. The header has ReloadTree do nothing until this first becomes
    // true.
    bActivated = true;
}

void TViewQuillbarrow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    FormActivate();
}

void TViewQuillbarrow::PageControl1Changing()
{
    // The tab widget tells of a change after it happened: the page left is the one it showed before.
    pPreviousPage = activePage_;
    activePage_ = PageControl1->currentWidget();
}

void TViewQuillbarrow::FormResize()
{
    // The graph is rescaled to the new size after the widget's own resize handling has run.
    pGraph->graph().Rescale();
}

void TViewQuillbarrow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    FormResize();
}

} // namespace qb::ui
