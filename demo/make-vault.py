#!/usr/bin/env python3
"""Writes a demo Vault: the files that the off-line diagnostics of a Meridian notebook would
leave on its utility partition, with DOS line ends, as the real partition holds them.

    demo/make-vault.py VAULT_DIR [--smtp HOST:PORT] [--catalog URL] [--proxy HOST:PORT]
                       [--product TEXT] [--model TEXT] [--serial TEXT] [--service-id TEXT]
                       [--bios-version TEXT] [--processor TEXT]

The machine's values go into the support ticket and BIOS.INI. scripts/demo-world reads them from
the demo's SMBIOS dump, so that the ticket, Support Info and BIOS Info tell of one machine; the
defaults are those of that dump (smbios-fixture notebook).
"""
import argparse
import pathlib

CRLF = "\r\n"


def dos(lines):
    return CRLF.join(lines) + CRLF


def support_ticket(machine):
    preamble = dos([
        "Norvex Support Ticket",
        "=====================",
        "",
        "Created by Norvex off-line diagnostics 4.2.0 on 2026-12-10 09:14",
        "",
        "[System Information]",
        "",
        f"  Product:          {machine.product}",
        f"  Model:            {machine.model}",
        f"  Serial Number:    {machine.serial}",
        f"  Service ID:       {machine.service_id}",
        f"  BIOS Version:     {machine.bios_version}",
        f"  Processor:        {machine.processor}",
        "  Memory:           16384 MB",
        "",
        "[Test Results]",
        "",
        "  Memory test ................ passed",
        "  Hard disk surface scan ..... passed",
        "  Keyboard controller ........ passed",
        "  Battery ..................... WARNING: capacity 61 % of design",
        "  Wireless adapter ........... FAILED: no response from device",
        "",
    ])
    body = dos([
        "[More System Information]",
        "",
        "  Operating System:",
        "Debian GNU/Linux 12",
        "",
        "  Components not detected:",
        "Wireless adapter",
        "",
        "  Applications used:",
        "",
        "",
        "[Problem Description]",
        "",
        "  Symptom:",
        "",
        "",
        "  When it occurs:",
        "",
        "",
        "[Other Comments]",
        "",
        "",
        "",
    ])
    trailer = " " * 30 + "----- o -----" + CRLF + dos([
        "Quorvan-Miradex support: keep this ticket number with your request: QM-2026-118842",
    ])
    return preamble + body + trailer


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("vault")
    parser.add_argument("--smtp", default="127.0.0.1:2525")
    parser.add_argument("--catalog", default="http://127.0.0.1:8080/catalog.json")
    parser.add_argument("--proxy", default="")
    parser.add_argument("--product", default="QM Meridian Notebook")
    parser.add_argument("--model", default="Meridian 8500")
    parser.add_argument("--serial", default="CN20451234")
    parser.add_argument("--service-id", default="12045")
    parser.add_argument("--bios-version", default="QX.M1.12")
    parser.add_argument("--processor", default="1000 MHz")
    args = parser.parse_args()

    vault = pathlib.Path(args.vault)
    (vault / "flashbio").mkdir(parents=True, exist_ok=True)
    (vault / "DIAG").mkdir(parents=True, exist_ok=True)
    files = {
        "qmsuppt.txt": support_ticket(args),
        "NETWORK.INI": dos([
            "; Norvex network settings",
            "[GENERAL]",
            f"SMTP_SERVER={args.smtp}",
            "CUSTOMER_MAIL=owner@example.org",
            "QM_MAIL=support@quorvan-miradex.example",
            f"HTTP_PROXY={args.proxy}",
            f"MASTER_CATALOG_URL={args.catalog}",
            "FULL_EDIT=Y",
            "",
            "[VaultConf]",
            "USE_NET=YES",
        ]),
        "config.sys": dos([
            "[MENU]",
            "menuitem=Diagnostics, Norvex off-line diagnostics",
            "menuitem=FBUpdate, BIOS flash",
            "menudefault=Diagnostics, 30",
            "",
            "[Diagnostics]",
            "include=NvxInteractive",
            "",
            "[Unattended]",
            "include=NvxInteractive",
            "",
            "[COMMON]",
            "files=40",
            "buffers=20",
        ]),
        "vaultconf.ini": dos([
            "[VaultConf]",
            "AskUser=Y",
            "Language=Auto",
        ]),
        "BIOS.INI": dos([
            "[BIOS]",
            f"CurrentVersion={args.bios_version}",
        ]),
        "QMDiags.ini": dos([
            "[Description]",
            "Name=Norvex off-line diagnostics",
            "Version=4.2.0",
        ]),
        "readme.txt": dos([
            "Norvex for Windows",
            "",
            "Norvex is the hardware-diagnostics solution of Quorvan-Miradex computers: off-line",
            "diagnostics in the utility partition, BIOS updates and e-support.",
            "",
            "View the support ticket that the diagnostics wrote, describe the problem, and send it",
            "to your support provider by e-mail. Check the web for a newer BIOS or diagnostics",
            "package and schedule the update for the next start of the computer.",
        ]),
        "DIAG/QMDIAG.EXE": "Norvex off-line diagnostics 4.2.0\r\n",
        "flashbio/info.ini": dos([
            "[Requirements]",
            "AC=Y",
            "Docked=N",
            "Reset=Y",
        ]),
    }
    for name, text in files.items():
        path = vault / name
        path.write_bytes(text.encode("latin-1"))
    print(f"demo vault written to {vault}")


if __name__ == "__main__":
    main()
