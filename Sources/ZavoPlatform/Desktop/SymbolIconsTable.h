#pragma once

#include <QPainter>
#include <QString>
#include <functional>
#include <initializer_list>
#include <map>

// The symbol table behind SymbolIcons, held in parts over several files; only they include this.
namespace zavo::symbolIcons {

using Drawing = std::function<void(QPainter&)>;

struct SymbolEntry {
    const char* themeName;
    Drawing draw;
};

using SymbolTable = std::map<QString, SymbolEntry>;

QPen strokePen(qreal width = 1.6);
void polyline(QPainter& p, std::initializer_list<QPointF> points);

// Drawings that more than one name shows.
struct SharedDrawings {
    Drawing gear;
    Drawing pause;
    Drawing play;
    Drawing layers;
    Drawing clockwise;
    Drawing outOfSquare;
};
const SharedDrawings& sharedDrawings();

// The parts of the table: symbol name, theme icon, stand-in drawing on a 20 x 20 grid with y growing
// downward. A name is in one part only.
// The editor's tools and the commands most windows show.
SymbolTable toolSymbols();
// The cards, inspectors and windows besides the editor, and the settings page.
SymbolTable panelSymbols();
// Command buttons and the desktop annotation page.
SymbolTable commandSymbols();

} // namespace zavo::symbolIcons
