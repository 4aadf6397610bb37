#pragma once
// The posting order: the one order in which a document's stored lines are
// posted to stock (更新库存), by every routine that posts them - the save of
// an entry window, the final approval, the reversal and the delete of a
// document.
//
// Lines are posted by goods 编号, then warehouse, then batch (发票号), and
// lines with the same three keep their plan order (a sending line stays
// before its receiving line, a material before its product). Grid order is
// not used: two workstations posting documents that touch the same stock
// rows in opposite grid order would each hold a row the other waits for (a
// deadlock on PostgreSQL). In one order every save takes its row locks in
// the same sequence, so no two saves can wait on each other in a cycle.
//
// Texts are compared by their UTF-16 code units, never by a locale or a
// database collation, so every workstation computes the same order.

#include <QString>

#include <cstddef>
#include <vector>

namespace database {

// What decides where a stored line is posted.
struct PostingKey {
    QString goods;     // 商品编号
    QString warehouse; // 仓库编号
    QString batch;     // 发票号; "" for none
    // 店面编号, the company whose stock the line moves. It does not take
    // part in the order (the lines of a saved document are all the saving
    // user's); with the three above it names the stock row (TakeBackOrder).
    QString company;
};

// Strict "posts before" of two keys (plan order breaks ties; see above).
bool PostsBefore(const PostingKey &a, const PostingKey &b);

// The positions of `lines` (a document's stored lines in plan order) in
// posting order.
std::vector<std::size_t> PostingOrder(const std::vector<PostingKey> &lines);

// The order in which a reversal or deletion takes a document's lines back:
// the lines of one stock row (company, warehouse, goods, batch) in reverse
// posting order, so that each undoes its posting on the row as that
// posting left it (a product taken back before the material that left the
// same batch); the rows themselves in the posting order, so that a
// take-back locks them in the sequence every posting does.
std::vector<std::size_t> TakeBackOrder(const std::vector<PostingKey> &lines);

} // namespace database
