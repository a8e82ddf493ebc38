// Records the browser tests hand to the stand-in server.
export const ACCOUNT = {
  id: 'a1', name: 'Práca', email: 'ja@firma.example', imap_host: 'imap.firma.example', imap_port: 993, imap_security: 'tls',
  smtp_host: 'smtp.firma.example', smtp_port: 465, smtp_security: 'tls', username: 'ja@firma.example', color: '#1F3A6B',
  created_at: '2026-01-01T00:00:00Z',
}
