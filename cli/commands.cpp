/*
 * Holds the single table of the command line's commands and the lookup of a command by its name.
 * commands() builds the table once and hands out a reference to it. findCommand searches that
 * table, so dispatch in main.cpp can call the chosen entry's run function with the arguments that
 * follow the name. help.cpp and the manual program turn the same entries into text. Each entry
 * keeps its help in Portuguese as UTF-8 literals. Its options vector also feeds the synopsis,
 * where required options appear without brackets. The order of the entries is the order of the
 * general help, of the manual page and of findCommand's search.
 */
#include "cli/commands.h"

namespace quotas::cli {

// A new command or option gets its entry here and nowhere else: the parser,
// the help and the manual page all read this table.
const std::vector<Command>& commands()
{
    // The function-local static is built on the first call only, and C++ guarantees that this
    // first initialisation happens once even with several threads. The entries therefore never
    // move, and the pointers findCommand returns stay valid to the end of the program. The
    // designated initialisers must follow the member order of Command (name, run, summary,
    // description, options, operand, operandText). Each OptionHelp is {name, value, text,
    // required}: a nullptr value makes a switch, and an omitted required stays false, so the
    // option is shown in brackets. Option names carry no leading "--", because spelling in
    // help.cpp and optionTerm in the manual add it.
    static const std::vector<Command> table = {
        {
            .name = "config",
            .run = config,
            .summary = "grava a configuração da ligação à base de dados",
            .description = "Grava as cinco definições da ligação, e o modo TLS, no ficheiro de configuração (criando a pasta; um "
                           "ficheiro novo fica com o modo 0600, ou root:quotas 0640 quando escrito pelo administrador; "
                           "um ficheiro que já existe mantém o dono, o grupo e o modo) e mantém as outras chaves que "
                           "ele tenha. A origem dos dados é um "
                           "ficheiro SQLite (um caminho) ou um servidor PostgreSQL (\"máquina\" ou \"máquina,porta\").",
            .options = {
                {"data-source", "DS", "Origem dos dados: ficheiro SQLite ou servidor PostgreSQL.", true},
                {"catalog", "NOME", "Base de dados no servidor."},
                {"user", "U", "Utilizador da base de dados."},
                {"password", "P", "Palavra-passe do utilizador. Fica visível a todos os utilizadores da máquina na "
                                  "lista de processos: prefira --password-stdin."},
                {"password-stdin", nullptr, "Lê a palavra-passe da primeira linha da entrada padrão. Sem nenhuma das "
                                            "duas, num terminal e para um servidor, a palavra-passe é pedida sem "
                                            "aparecer no ecrã."},
                {"security-info", "TEXTO", "Valor de Persist Security Info (por omissão False)."},
                {"ssl-mode", "MODO", "Ligação cifrada (TLS) ao servidor: disable, allow, prefer, require, verify-ca "
                                     "ou verify-full (o sslmode do PostgreSQL). Com verify-ca e verify-full o "
                                     "certificado da autoridade está em ~/.postgresql/root.crt ou na variável "
                                     "PGSSLROOTCERT, e com verify-full o nome em --data-source é o do certificado. "
                                     "Sem esta opção fica o modo já gravado, ou prefer."},
            },
        },
        {
            .name = "init-db",
            .run = initDb,
            .summary = "cria as tabelas que faltam na base de dados",
            .description = "Cria as tabelas que faltam onde a configuração aponta (um ficheiro SQLite é criado se "
                           "não existir; num servidor a base de dados tem de existir) e, com --demo, junta "
                           "associados de demonstração.",
            .options = {
                {"demo", "N", "Junta N associados de demonstração."},
            },
        },
        {
            .name = "login",
            .run = login,
            .summary = "verifica a ligação à base de dados",
            .description = "Lê a configuração e liga-se à base de dados, como faz o programa anfitrião antes de tudo.",
            .options = {
                {"print-connection-string", nullptr, "Mostra o texto de ligação em vez da confirmação."},
            },
        },
        {
            .name = "gerar",
            .run = gerar,
            .summary = "gera as quotas de um mês",
            .description = "Lança as quotas do mês a cada associado (ou só a um, com --no-tap). Correr o mesmo mês "
                           "outra vez lança só o que falta. Os associados sem socio_id ficam de fora e são indicados; "
                           "a tabela tbcontadores tem de ter uma só linha, com o último número de quota dado (vazia, "
                           "a numeração continua depois do maior número já dado).",
            .options = {
                {"ano", "A", "Ano de processamento.", true},
                {"mes", "M", "Mês de processamento (1 a 12).", true},
                {"no-tap", "N", "Só o associado com este Número de Empresa."},
            },
        },
        {
            .name = "anular-geracao",
            .run = anularGeracao,
            .summary = "anula as quotas geradas num mês que continuam como foram geradas",
            .description = "Mostra o plano das quotas do mês que seriam eliminadas e das que ficam (pagas, importadas, "
                           "corrigidas depois de geradas); só com --confirmar as elimina, associado a associado. Sem a "
                           "tabela tbQuotas_Geradas, que \"quotas init-db\" cria, as corrigidas não se distinguem. Sai "
                           "com 3 quando alguma quota foi alterada entretanto e ficou.",
            .options = {
                {"ano", "A", "Ano das quotas geradas.", true},
                {"mes", "M", "Mês das quotas geradas (1 a 12).", true},
                {"tipo", "1|2", "Só as quotas deste tipo (1 Sindicato, 2 Seguro)."},
                {"no-tap", "N", "Só o associado com este Número de Empresa."},
                {"confirmar", nullptr, "Elimina as quotas do plano (sem esta opção nada muda)."},
            },
        },
        {
            .name = "importar",
            .run = importar,
            .summary = "importa a lista de quotas descontadas pela empresa",
            .description = "Regista os descontos da lista da empresa contra as quotas lançadas no mês, ano e tipo "
                           "indicados. Os registos não importados ficam na tabela extras.",
            .options = {
                {"ano", "A", "Ano das quotas.", true},
                {"mes", "M", "Mês das quotas (1 a 12).", true},
                {"tipo", "1|2", "Tipo de quota: 1 Sindicato, 2 Seguro (Plano de Saúde).", true},
                {"sem-separador", nullptr, "Os valores estão em cêntimos, sem separador decimal."},
                {"pdf", "SAIDA", "Escreve neste ficheiro PDF a listagem dos registos não importados."},
                {"simular", nullptr, "Não grava nada: diz, linha a linha, o que a importação faria."},
            },
            .operand = "FICHEIRO",
            .operandText = "A lista da empresa: texto com os nomes das colunas na primeira linha.",
        },
        {
            .name = "banco",
            .run = banco,
            .summary = "lê um extrato bancário e liquida as quotas pagas por transferência",
            .description = "Lê um extrato do banco (ISO 20022 camt.053 ou camt.054, MT940, ou o CSV de um banco descrito "
                           "por um perfil em /usr/share/quotas/bank-profiles ou /etc/quotas/bank-profiles) e, por cada "
                           "crédito, liquida as quotas em aberto do associado cujo número (Nº Empresa) vem no descritivo, "
                           "ou cuja conta já lhe foi associada: as mais antigas primeiro, a de sindicato antes da de "
                           "seguro do mesmo mês. O que sobra fica \"a mais\"; um crédito sem associado, ou com mais de "
                           "um, fica \"por identificar\". Um movimento já lido nunca é aplicado outra vez. Escreve uma "
                           "linha por movimento e as contagens; sai com 3 quando ficaram movimentos por identificar, "
                           "valores a mais ou devoluções, e com 2 quando o ficheiro não é um extrato.",
            .options = {
                {"simular", nullptr, "Não grava nada: diz, movimento a movimento, o que a leitura faria."},
                {"pdf", "SAIDA", "Escreve neste ficheiro PDF a listagem da reconciliação."},
                {"csv", "SAIDA", "Escreve neste ficheiro a listagem para uma folha de cálculo (UTF-8 com BOM, \";\", "
                                 "vírgula decimal)."},
            },
            .operand = "FICHEIRO",
            .operandText = "O extrato do banco.",
        },
        {
            .name = "credor",
            .run = credor,
            .summary = "grava ou mostra o credor dos débitos diretos",
            .description = "Grava o sindicato como credor dos débitos diretos SEPA: o nome, o IBAN da conta onde as quotas "
                           "são cobradas, o BIC (facultativo) e o identificador de credor SEPA (em Portugal PTnnZZZnnnnnn). "
                           "Cada valor é verificado (o IBAN pelo comprimento do país e pelos dígitos de controlo, o "
                           "identificador pelos seus); com algum errado nada é gravado e o motivo é indicado (saída 2). "
                           "O credor gravado substitui o anterior. Sem opções mostra o credor gravado, ou diz que não há "
                           "nenhum e sai com 3.",
            .options = {
                {"nome", "NOME", "Nome do credor, até 70 caracteres."},
                {"iban", "IBAN", "IBAN da conta do credor."},
                {"identificador", "ID", "Identificador de credor SEPA."},
                {"bic", "BIC", "BIC do banco do credor (8 ou 11 caracteres)."},
            },
        },
        {
            .name = "mandatos",
            .run = mandatos,
            .summary = "importa, exporta ou lista os mandatos de débito direto",
            .description = "Sem opções lista os mandatos, um por linha. O ficheiro CSV tem as colunas "
                           "no_tap;iban;bic;referencia;data_assinatura;estado, com os nomes na primeira linha, separadas "
                           "por \";\", em UTF-8; as datas como AAAA-MM-DD ou DD/MM/AAAA. Na importação o bic pode ficar "
                           "vazio e a coluna estado pode faltar (o mandato fica activo); uma linha com um IBAN, BIC, "
                           "referência ou data inválidos, um Nº Empresa desconhecido, uma referência repetida (no ficheiro "
                           "ou já gravada) ou um segundo mandato activo do mesmo associado é rejeitada e indicada com o "
                           "número da linha e o motivo, e as outras são gravadas todas juntas; sai então com 3.",
            .options = {
                {"importar", "CSV", "Acrescenta os mandatos deste ficheiro."},
                {"exportar", "CSV", "Escreve todos os mandatos neste ficheiro (com marca de ordem de bytes, para a folha de cálculo)."},
            },
        },
        {
            .name = "cobrar",
            .run = cobrar,
            .summary = "prepara a cobrança por débito direto SEPA das quotas em aberto",
            .description = "Escreve o ficheiro da cobrança para o banco (ISO 20022 pain.008.001.02, débito direto SEPA Core) "
                           "com uma transação por associado com mandato activo e quotas em aberto até ao mês indicado, pela "
                           "soma delas, e grava a cobrança. A primeira cobrança de um mandato é FRST, as seguintes RCUR. Uma "
                           "quota numa cobrança ainda pendente não volta a ser cobrada: repetir o mesmo mês diz \"nada a "
                           "cobrar\" e sai com 3. A data de cobrança é um dia útil TARGET2 a partir do dia útil seguinte a "
                           "hoje (outra sai com 2, indicando a primeira possível). Escreve uma linha por transação, os "
                           "associados de fora e os totais; sai com 3 quando ficaram associados de fora. Com --anular N "
                           "(sozinha) anula a cobrança N enquanto nenhuma transação dela estiver liquidada ou devolvida.",
            .options = {
                {"ano", "A", "Ano das quotas a cobrar (com --mes, até esse mês)."},
                {"mes", "M", "Mês das quotas a cobrar (1 a 12)."},
                {"data-cobranca", "AAAA-MM-DD", "Data em que o banco debita as contas."},
                {"xml", "SAIDA", "Ficheiro da cobrança para o banco (dispensado com --simular)."},
                {"simular", nullptr, "Não grava nada nem escreve o ficheiro da cobrança: diz, associado a associado, o que "
                                     "a cobrança faria."},
                {"pdf", "SAIDA", "Escreve a listagem da cobrança neste ficheiro PDF."},
                {"csv", "SAIDA", "Escreve a listagem da cobrança neste ficheiro CSV."},
                {"anular", "N", "Anula a cobrança N: as quotas dela podem voltar a ser cobradas."},
            },
        },
        {
            .name = "manutencao",
            .run = manutencao,
            .summary = "repara os dados das quotas",
            .description = "Põe a 0 os valores nulos dos movimentos e refaz os totais das contas a partir dos "
                           "movimentos. Termina com as contagens, uma por linha: contas refeitas, contas criadas, "
                           "valores nulos postos a 0 e movimentos sem associado. Sai com 3 quando deixou de fora "
                           "movimentos sem associado, ou valores ilegíveis que não entram em nenhum total (ficam como "
                           "estavam).",
            .options = {},
        },
        {
            .name = "copiar",
            .run = copiar,
            .summary = "copia a instalação em uso para uma base de dados PostgreSQL vazia",
            .description = "Copia todas as tabelas da base de dados em uso para uma base de dados vazia num servidor "
                           "PostgreSQL, verifica-as tabela a tabela e cria os índices, como \"quotas init-db\". A configuração continua a apontar para onde "
                           "apontava; no fim é mostrado o comando \"quotas config\" que passa a usar o servidor.",
            .options = {
                {"data-source", "HOST[,PORTA]", "Servidor de destino, HOST ou HOST,PORTA.", true},
                {"catalog", "BD", "Base de dados de destino (vazia).", true},
                {"user", "U", "Utilizador.", true},
                {"password", "P", "Palavra-passe. Fica visível a todos os utilizadores da máquina na lista de "
                                  "processos: prefira --password-stdin."},
                {"password-stdin", nullptr, "Lê a palavra-passe da primeira linha da entrada padrão. Sem nenhuma das "
                                            "duas, num terminal, a palavra-passe é pedida sem aparecer no ecrã."},
                {"ssl-mode", "MODO", "Ligação cifrada (TLS) ao servidor de destino, como em \"quotas config\"."},
            },
        },
        {
            .name = "listagem",
            .run = listagem,
            .summary = "escreve a listagem de dívidas em PDF",
            .description = "Escreve em PDF a Listagem de Quotas em Dívida por Associado. Uma conta cujos "
                           "totais não se conseguem ler fica de fora, indicada no erro padrão; sai então com 3.",
            .options = {
                {"pdf", "SAIDA", "Ficheiro PDF a escrever.", true},
            },
        },
        {
            .name = "cartas",
            .run = cartas,
            .summary = "escreve as cartas de dívidas em PDF",
            .description = "Escreve em PDF uma carta por associado em dívida, com o cabeçalho do ficheiro "
                           "letterhead.txt. Uma conta cujos totais não se conseguem ler fica sem carta, indicada no "
                           "erro padrão; sai então com 3.",
            .options = {
                {"pdf", "SAIDA", "Ficheiro PDF a escrever.", true},
            },
        },
        {
            .name = "rejeitados",
            .run = rejeitados,
            .summary = "escreve em PDF a listagem dos registos não importados",
            .description = "Escreve em PDF a listagem dos registos da última importação que ficaram na tabela "
                           "extras.",
            .options = {
                {"pdf", "SAIDA", "Ficheiro PDF a escrever.", true},
            },
        },
        {
            .name = "extrato",
            .run = extrato,
            .summary = "escreve em PDF o extrato de quotas de um associado",
            .description = "Escreve em PDF o extrato de quotas de um associado: um movimento por linha, por ano, mês "
                           "e tipo, com o valor, o pago, o que está por liquidar e o saldo em dívida acumulado.",
            .options = {
                {"no-tap", "N", "Número de Empresa do associado.", true},
                {"desde", "AAAA-MM", "Primeiro mês do extrato."},
                {"ate", "AAAA-MM", "Último mês do extrato."},
                {"todos-os-movimentos", nullptr, "Também os movimentos inactivos e do histórico."},
                {"pdf", "SAIDA", "Escreve as páginas neste ficheiro PDF.", true},
            },
        },
        {
            .name = "resumo",
            .run = resumo,
            .summary = "escreve o resumo de um mês em PDF ou CSV",
            .description = "Escreve o resumo das quotas do mês por tipo e no total (associados, quotas, descontado pela "
                           "empresa, pago de outra forma e por liquidar) em PDF, em CSV ou em ambos.",
            .options = {
                {"ano", "A", "Ano do resumo.", true},
                {"mes", "M", "Mês do resumo (1 a 12).", true},
                {"pdf", "SAIDA", "Escreve a página neste ficheiro PDF."},
                {"csv", "SAIDA", "Escreve os valores neste ficheiro CSV."},
            },
        },
    };
    // The caller gets a reference to the static, not a copy. Every run pointer names one of the
    // functions declared in commands.h, which takes the arguments after the command name and
    // returns the exit status. When a description promises an exit status, such as "sai com 3",
    // the number must agree with kLeftOut and with the list in exitStatuses in help.cpp, because
    // users and scripts read both texts.
    return table;
}

// Searches the table in help order and compares the whole name exactly, case included. "gerar"
// matches, but "Gerar" or the prefix "ger" does not. If two entries shared a name, the first would
// always win. Dispatch in main.cpp turns a null result into the "comando desconhecido" message and
// exit status 2.
const Command* findCommand(const QString& name)
{
    // The names are plain ASCII, so comparing them as Latin-1 gives the same answer as decoding
    // them from UTF-8 and avoids building a QString per entry. A command name must keep to ASCII
    // for this comparison to match what the user typed.
    for (const Command& command : commands())
        if (name == QLatin1String(command.name))
            return &command;
    // An empty name also ends here, since no entry has an empty name.
    return nullptr;
}

}  // namespace quotas::cli
