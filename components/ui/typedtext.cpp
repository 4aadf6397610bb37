#include "components/ui/typedtext.h"

#include <QLineEdit>
#include <QValidator>

namespace ui {

namespace {

// Accepts every text once its NUL characters are gone.
class NulDropper : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString &input, int &pos) const override
    {
        const qsizetype before = input.size();
        input.remove(QChar(0));
        pos = int(qMax<qsizetype>(0, pos - (before - input.size())));
        return Acceptable;
    }
};

} // namespace

QString WithoutNul(QString text)
{
    text.remove(QChar(0));
    return text;
}

void DropNulCharacters(QLineEdit *edit)
{
    if (edit && !edit->validator())
        edit->setValidator(new NulDropper(edit));
}

} // namespace ui
