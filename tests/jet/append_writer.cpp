// One of the two writers of the concurrent-append test:
//   jet_append_writer DB TAG COUNT
// appends COUNT rows (tag, n) to table w, each statement on its own, as
// the add-in and ledgerscope do.

#include <iostream>
#include <string>

#include "jet/jet.h"

int main(int argc, char** argv) {
    if (argc != 4) return 2;
    try {
        jet::Connection c;
        c.open(std::string("Data Source=") + argv[1]);
        jet::Query q(c);
        q.add("insert into w (tag, n) values (:tag, :n)");
        int count = std::stoi(argv[3]);
        for (int i = 0; i < count; ++i) {
            q.set_param("tag", argv[2]);
            q.set_param("n", i);
            q.exec_sql();
        }
        return 0;
    } catch (const std::exception& e) {
        std::cerr << e.what() << "\n";
        return 1;
    }
}
