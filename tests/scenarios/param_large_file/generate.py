"""A parameter file of 20,001 records, about 500 KB: "ekdosi" first and again
every 5,000 records, settings between them and "diefth" last. The upgrade
sets each "ekdosi" to the staged version and appends "diahir"."""

RECORDS = 20000
EKDOSI_EVERY = 5000
PARAMETER_FILE = "C:\\SUITE\\_DAT\\STELMIDA.DAT"
DIEFTH = '"diefth","C:\\DOWN\\","Archives"'
DIAHIR = '"diahir","1","1 Επιλογή εμφάνισης στη μετακίνηση τεμαχίου (1,2)"'


def parameter_file(version: str, appended: list[str]) -> bytes:
    """The records, each "ekdosi" holding version and every setting 4.00."""
    records = [
        f'"ekdosi","{version}","r{n}"' if n % EKDOSI_EVERY == 0 else f'"k{n:05d}","4.00","r{n}"'
        for n in range(RECORDS)
    ]
    return "".join(line + "\r\n" for line in records + [DIEFTH] + appended).encode("cp737")


def files(tree: str) -> dict[str, bytes]:
    if tree == "in":
        return {PARAMETER_FILE: parameter_file("4.00", [])}
    return {PARAMETER_FILE: parameter_file("4.10", [DIAHIR])}
